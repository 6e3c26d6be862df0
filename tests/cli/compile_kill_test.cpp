// A real qlpub compile over an existing publication, stopped by a signal once its new archive has
// grown past a chosen size: the old publication must stay byte for byte, and INT and TERM must
// leave no temporary file behind.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "tests/support/qt_temp_dir.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "archive/replacement.h"
#include "tests/cli/run_qlpub.h"
#include "tests/support/qt_files.h"

#ifdef QLPUB_PATH

namespace ql::cli {
namespace {

using test_support::qlpub;

void put(const QString& path, const QByteArray& bytes) { ASSERT_TRUE(qltest::writeQtFile(path, bytes)); }

QByteArray slurp(const QString& path) { return qltest::readQtFile(path); }

// Text of random words: slow enough to code that a signal arrives in the middle.
QByteArray page(unsigned seed) {
    std::mt19937 gen(seed);
    QByteArray text = "<html><body>";
    while (text.size() < 60000) {
        for (int n = 3 + static_cast<int>(gen() % 6); n > 0; --n) text += static_cast<char>('a' + gen() % 26);
        text += ' ';
    }
    return text;
}

std::int64_t sizeOf(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

} // namespace

TEST(CompileInterrupted, SignalledCompileLeavesTheOldPublication) {
    qltest::QtTempDir tmp;
    const QString root = tmp.path() + "/Site";
    const std::string pub = (tmp.path() + "/site.pub").toStdString();
    const QString htz = tmp.path() + "/book.htz";
    put(root + "/index.htm", "<html><body>the old publication");
    ASSERT_EQ(qlpub({"new", (root + "/index.htm").toStdString(), pub}).status, 0);
    ASSERT_EQ(qlpub({"compile", pub, htz.toStdString()}).status, 0);
    const QByteArray old = slurp(htz);
    ASSERT_FALSE(old.isEmpty());

    // A larger project for the compiles that get stopped.
    for (unsigned i = 0; i < 200; ++i) put(root + QStringLiteral("/p%1.htm").arg(i), page(i));
    ASSERT_EQ(qlpub({"new", (root + "/index.htm").toStdString(), pub, "--force"}).status, 0);
    const std::string temporary = ReplacementFile::temporaryPathFor(htz.toStdString());

    for (const int signal : {SIGINT, SIGTERM, SIGKILL}) {
        SCOPED_TRACE(::strsignal(signal));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(QLPUB_PATH, "qlpub", "compile", pub.c_str(), htz.toStdString().c_str(), "--force", "--jobs",
                    "1", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The chosen point: the new archive has passed 200 KB.
        bool running = true;
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (sizeOf(temporary) < 200000 && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(child, &status, WNOHANG) == child) {
                running = false;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(running) << "the compile ended before the chosen point";
        ::kill(child, signal);
        ::waitpid(child, &status, 0);
        EXPECT_EQ(slurp(htz), old);
        if (signal != SIGKILL) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
            EXPECT_LT(sizeOf(temporary), 0);
        }
    }

    // The next compile takes over whatever was left and puts the new publication in place.
    ASSERT_EQ(qlpub({"compile", pub, htz.toStdString(), "--force"}).status, 0);
    EXPECT_NE(slurp(htz), old);
    EXPECT_LT(sizeOf(temporary), 0);
    EXPECT_EQ(qlpub({"verify", htz.toStdString()}).status, 0);
}

} // namespace ql::cli

#endif
