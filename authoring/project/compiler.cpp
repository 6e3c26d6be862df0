#include "authoring/project/compiler.h"

#include "archive/archive.h"
#include "strings/authoring_texts.h"
#include "platform/files.h"
#include "publication/keyword_index.h"
#include "publication/options.h"
#include "publication/scrambling.h"
#include "publication/text.h"
#include "platform/paths.h"
#include "platform/qt_paths.h"
#include "authoring/project/project.h"
#include "authoring/project/prompter.h"
#include "archive/stream.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace ql {

namespace {

QString extensionOfPath(const QString& path) {
    const qsizetype sep = std::max(path.lastIndexOf(u'\\'), path.lastIndexOf(u':'));
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > sep ? path.mid(dot) : QString();
}

// One tree file to add.
struct Job {
    int entry = 0;
    QString path;        // drive form, lower case; resolved on disk by the worker
    bool page = false;
    int method = 0;
};

enum class JobStatus { Ok, Missing, Error };

struct JobResult {
    JobStatus status = JobStatus::Error;
    EncodedMember member;
    QByteArray record;        // keyword record of a page (without separator)
    std::int64_t inputBytes = 0;
    QString error;
};

JobResult runJob(const Job& job, const Archive& archive, const KeywordIndex* index) {
    JobResult r;
    const std::string native = platform::nativePath(job.path).toStdString();
    if (native.empty() || !platform::fileExists(native)) {
        r.status = JobStatus::Missing;
        return r;
    }
    try {
        const std::string memberName = job.path.mid(2).toStdString();
        FileStream file(native, FileStream::Mode::ReadShared);
        if (job.page) {
            // The page is read once: scanned for keywords and coded from the same copy.
            MemoryStream page;
            page.copyFrom(file, file.size());
            r.inputBytes = page.size();
            if (index) {
                const auto& b = page.bytes();
                r.record = index->pageRecord(
                    QByteArray::fromRawData(reinterpret_cast<const char*>(b.data()),
                                            static_cast<qsizetype>(b.size())),
                    job.path);
                r.record.detach();
            }
            page.seek(0);
            r.member = archive.encodeMember(page, kLzh, memberName);
        } else {
            // As a disk file is added: the open file's DOS date-time and attributes.
            const auto date = platform::fileDosDateTime(file.fd());
            const auto attrs = platform::fileAttributes(file.fd(), native);
            r.inputBytes = file.size();
            r.member = archive.encodeMember(file, job.method, memberName, date.value_or(0),
                                            attrs.value_or(platform::kAttrArchive));
        }
        r.status = JobStatus::Ok;
    } catch (const std::exception& e) {
        r.status = JobStatus::Error;
        r.error = QString::fromStdString(e.what());
    }
    return r;
}

// Codes jobs ahead of the consumer on worker threads. Workers run at most `window` jobs ahead of
// the one the consumer waits for and stop taking new ones while the coded members waiting to be
// taken hold more than kMaxBuffered bytes, so memory stays bounded.
class JobRunner {
public:
    JobRunner(const std::vector<Job>& jobs, const Archive& archive, const KeywordIndex* index,
              int threads)
        : jobs_(jobs), archive_(archive), index_(index), results_(jobs.size()),
          ready_(jobs.size(), false), window_(static_cast<std::size_t>(threads) * 128) {
        // The window is wide: while one thread codes a large page, the others go on through the
        // small pages after it instead of waiting for it. The byte limit bounds memory.
        // Even one thread codes apart from the caller, so the caller stays free to wait responsively.
        for (int t = 0; t < threads; ++t) workers_.emplace_back([this] { work(); });
    }
    ~JobRunner() {
        {
            std::lock_guard lock(m_);
            stop_ = true;
        }
        cvWork_.notify_all();
        for (auto& w : workers_) w.join();
    }

    // The result of job i; jobs must be taken in order. `idle` runs about every 50 ms while the
    // job is not ready yet (with the lock released).
    template <typename Idle>
    JobResult take(std::size_t i, Idle&& idle) {
        std::unique_lock lock(m_);
        while (!cvDone_.wait_for(lock, std::chrono::milliseconds(50), [&] { return ready_[i]; })) {
            lock.unlock();
            idle();
            lock.lock();
        }
        JobResult r = std::move(*results_[i]);
        results_[i].reset();
        buffered_ -= r.member.stored.size();
        consumed_ = i + 1;
        lock.unlock();
        cvWork_.notify_all();
        return r;
    }

private:
    void work() {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(m_);
                cvWork_.wait(lock, [&] {
                    if (stop_) return true;
                    if (next_ >= jobs_.size()) return false;
                    return next_ == consumed_ ||
                           (next_ < consumed_ + window_ && buffered_ < kMaxBuffered);
                });
                if (stop_) return;
                i = next_++;
            }
            JobResult r = runJob(jobs_[i], archive_, index_);
            {
                std::lock_guard lock(m_);
                buffered_ += r.member.stored.size();
                results_[i] = std::move(r);
                ready_[i] = true;
            }
            cvDone_.notify_all();
        }
    }

    const std::vector<Job>& jobs_;
    const Archive& archive_;
    const KeywordIndex* index_;
    std::vector<std::optional<JobResult>> results_;
    std::vector<bool> ready_;
    static constexpr std::size_t kMaxBuffered = 64u << 20;
    std::size_t window_;
    std::size_t buffered_ = 0; // stored bytes of results not yet taken
    std::size_t next_ = 0;
    std::size_t consumed_ = 0;
    bool stop_ = false;
    std::mutex m_;
    std::condition_variable cvWork_, cvDone_;
    std::vector<std::thread> workers_;
};

EncodedMember encodeBytes(const Archive& archive, const QByteArray& bytes, const char* name) {
    MemoryStream s(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return archive.encodeMember(s, kLzh, name);
}

} // namespace

bool isPagePath(const QString& path) {
    const QString ext = extensionOfPath(path).toLower();
    return ext == u".htm" || ext == u".html";
}

int compressionMethod(const QString& path, int mode) {
    if (mode != 1) return kLzh;
    if (isPagePath(path)) return kLzh;
    const QString ext = extensionOfPath(path);
    return (ext == u".txt" || ext == u".ttf" || ext == u".bmp") ? kLzh : kStored;
}

QString compileStatusText(int number, int total) {
    return QStringLiteral("File %1 of %2\r\nPlease wait").arg(number).arg(total);
}

QString forceExtension(const QString& name, const QString& ext) {
    const qsizetype sep = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u':'));
    const QString file = name.mid(sep + 1);
    const qsizetype firstDot = file.indexOf(u'.');
    if (firstDot < 0) return asciiLower(name + ext);
    if (asciiLower(extensionOfPath(name)) == asciiLower(ext)) return asciiLower(name);
    return asciiLower(name.left(sep + 1 + firstDot) + ext);
}

QString compileTargetName(const QString& chosen) {
    QString target = forceExtension(chosen, QStringLiteral(".htz"));
    const qsizetype sep = std::max(target.lastIndexOf(u'\\'), target.lastIndexOf(u':'));
    for (qsizetype i = sep + 1; i < target.size(); ++i)
        if (target[i] == u' ') target[i] = u'_';
    return target;
}

CompileResult compile(const Project& project, const QString& archivePath,
                      const CompileSettings& settings, ProjectPrompter& prompter,
                      CompileObserver* observer) {
    CompileResult result;
    const PublicationOptions& opts = project.options;
    const std::string archiveNative = platform::nativePath(archivePath).toStdString();

    Archive archive;
    archive.key = settings.key;

    // A tree without a single file (a file filter that admits nothing) would give a publication
    // with no pages and an empty home page: refuse it, naming the filter.
    bool anyFile = false;
    for (int e = 1; e <= project.tree.entryCount() && !anyFile; ++e) anyFile = project.tree.isFile(e);
    if (!anyFile) {
        const QString filter = project.tree.fileFilter();
        result.error = filter.isEmpty()
                           ? QStringLiteral("No file of the publication folder is in the file list: nothing to compile")
                           : QStringLiteral("No file of the publication folder matches the file filter \"%1\": "
                                            "nothing to compile")
                                 .arg(filter);
        prompter.message(MessageKind::Error, 0, result.error);
        return result;
    }

    // 1. The options member; the archive comes into being with it.
    std::unique_ptr<ArchiveAppender> out;
    try {
        if (archiveNative.empty()) throw FileError("Cannot create " + archivePath.toStdString() + ": no such drive");
        OptionLines lines = writeOptions(opts, project.homeValue());
        lines.insert(lines.size() - 1, "[COMPRESSION]");
        lines.insert(lines.size() - 1, QByteArray::number(settings.mode));
        QByteArray text = joinLines(lines);
        scrambleConfig(text);
        const EncodedMember config = encodeBytes(archive, text, "config.ttt");
        // Written beside the target and put in its place only when complete: a cancelled, failed
        // or killed compile leaves an existing publication as it was.
        out = std::make_unique<ArchiveAppender>(archiveNative, archive, kLzh,
                                                ArchiveAppender::Mode::ReplaceWhenClosed);
        out->append(config);
    } catch (const std::exception& e) {
        out.reset();
        result.error = QString::fromStdString(e.what());
        prompter.message(MessageKind::Error, 0, result.error);
        return result;
    }

    // 2-4. Progress panel, index buffer, total.
    const int total = project.tree.leafCount();
    if (observer) observer->started(total);
    std::unique_ptr<KeywordIndex> index;
    if (opts.search != SearchMode::Full)
        index = std::make_unique<KeywordIndex>(opts.publicationDir, opts.findExclusions);

    std::vector<Job> jobs;
    for (int e = 1; e <= project.tree.entryCount(); ++e) {
        Job j;
        j.entry = e;
        j.path = project.tree.entryPath(e, opts.publicationDir);
        if (j.path.isEmpty()) continue; // folder entry
        j.page = isPagePath(j.path);
        j.method = (settings.mode == 1 && !j.page) ? compressionMethod(j.path, 1) : kLzh;
        jobs.push_back(std::move(j));
    }

    int threads = settings.jobs > 0 ? settings.jobs
                                    : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    threads = std::min<int>(threads, std::max<std::size_t>(jobs.size(), 1));

    // A compile stopped at a missing file keeps what was written so far; a cancelled or failed
    // one leaves the target as it was.
    auto finishEarly = [&](CompileOutcome outcome) {
        result.outcome = outcome;
        try {
            if (outcome == CompileOutcome::StoppedMissing) out->close();
            else out->discard();
        } catch (const std::exception& e) {
            if (result.error.isEmpty()) result.error = QString::fromStdString(e.what());
        }
        out.reset();
        if (observer) observer->ended();
    };

    {
        JobRunner runner(jobs, archive, index.get(), threads);
        int number = 0;
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            const Job& job = jobs[i];
            ++number;
            JobResult r = runner.take(i, [observer] {
                if (observer) observer->waiting();
            });
            if (r.status == JobStatus::Missing) {
                const bool goOn = prompter.ask(MessageKind::Error, 1,
                                               authoringText(1) + job.path + authoringText(2) +
                                                   u'\r' + authoringText(182));
                if (!goOn) {
                    finishEarly(CompileOutcome::StoppedMissing);
                    prompter.message(MessageKind::Information, 7, authoringText(7));
                    return result;
                }
                ++result.filesSkipped;
                continue;
            }
            if (observer) {
                observer->fileStarting(number, total, job.path);
                if (observer->cancelRequested()) {
                    finishEarly(CompileOutcome::Cancelled);
                    prompter.message(MessageKind::Information, 7, authoringText(7));
                    return result;
                }
            }
            try {
                if (r.status != JobStatus::Ok) throw std::runtime_error(r.error.toStdString());
                out->append(r.member);
            } catch (const std::exception& e) {
                result.error = authoringText(172) + job.path + QStringLiteral(": ") +
                               QString::fromStdString(e.what());
                finishEarly(CompileOutcome::Failed);
                prompter.message(MessageKind::Error, 172, authoringText(172) + job.path);
                return result;
            }
            if (index && job.page) index->appendRecord(r.record);
            ++result.filesAdded;
            result.inputBytes += r.inputBytes;
            if (observer) observer->fileDone(number, total, result.inputBytes);
        }
    }

    // 6. Hide the panel; then the keyword index.
    if (observer) observer->ended();
    try {
        if (index) {
            if (index->isEmpty()) {
                prompter.message(MessageKind::Error, 193, authoringText(193));
            } else {
                out->append(encodeBytes(archive, index->buffer(), "index.ttt"));
                out->append(
                    encodeBytes(archive, KeywordIndex::keywordList(index->buffer()), "indexPal.ttt"));
                result.keywordIndex = true;
            }
        }
        out->close();
        out.reset();
    } catch (const std::exception& e) {
        out.reset();
        result.outcome = CompileOutcome::Failed;
        result.error = QString::fromStdString(e.what());
        prompter.message(MessageKind::Error, 0, result.error);
        return result;
    }

    // 7. Offer the viewer.
    result.outcome = CompileOutcome::Finished;
    result.openViewer = prompter.ask(MessageKind::Information, 16, authoringText(16));
    return result;
}

} // namespace ql
