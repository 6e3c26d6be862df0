// Archives built into a shared library or the program, found by exported symbol names.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>

#include "archive/archive.h"
#include "platform/paths.h"

namespace ql {

namespace {

// A read-only stream over bytes that live in a loaded library; keeps the library loaded.
class ResourceStream final : public Stream {
public:
    // Takes over one dlopen reference to `library`; the destructor gives it back, so the bytes
    // `data` points into stay loaded for as long as the stream lives.
    ResourceStream(void* library, const std::uint8_t* data, std::size_t size)
        : library_(library), data_(data), size_(size) {}
    ~ResourceStream() override {
        if (library_) ::dlclose(library_);
    }
    ResourceStream(const ResourceStream&) = delete;
    ResourceStream& operator=(const ResourceStream&) = delete;
    std::size_t read(void* buffer, std::size_t n) override {
        // A position at or past the end, which seek allows, reads nothing instead of running past
        // the loaded bytes.
        if (pos_ >= static_cast<std::int64_t>(size_)) return 0;
        std::size_t take = std::min(n, size_ - static_cast<std::size_t>(pos_));
        std::memcpy(buffer, data_ + pos_, take);
        pos_ += static_cast<std::int64_t>(take);
        return take;
    }
    // Writing always reports zero bytes, which callers treat as a short write.
    std::size_t write(const void*, std::size_t) override { return 0; }
    void seek(std::int64_t position) override { pos_ = position < 0 ? 0 : position; }
    std::int64_t position() const override { return pos_; }
    std::int64_t size() const override { return static_cast<std::int64_t>(size_); }
    void setSize(std::int64_t) override { throw FileError("An archive resource is read-only"); }

private:
    void* library_;
    const std::uint8_t* data_;
    std::size_t size_;
    std::int64_t pos_ = 0;
};

} // namespace

std::unique_ptr<Stream> Archive::openResource(const std::string& resourceName,
                                              const std::string& libraryName) {
    void* library = nullptr;
    if (libraryName.empty()) {
        // An empty library name looks up the symbols exported by the running program itself.
        library = ::dlopen(nullptr, RTLD_NOW);
    } else {
        std::optional<std::string> native = platform::resolve(libraryName);
        if (native) library = ::dlopen(native->c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!library) throw ArchiveError("Could not load " + libraryName + " DLL");
    // Each resource is a pair of exported symbols: the bytes under TARCHIVE_<name> and their
    // 32-bit length under TARCHIVE_<name>_size, so the name "help" needs TARCHIVE_help and
    // TARCHIVE_help_size.
    const std::string symbol = "TARCHIVE_" + resourceName;
    const auto* data = static_cast<const std::uint8_t*>(::dlsym(library, symbol.c_str()));
    const auto* size = static_cast<const std::uint32_t*>(::dlsym(library, (symbol + "_size").c_str()));
    // Both symbols must exist; the handle is closed here because no stream takes it over.
    if (!data || !size) {
        ::dlclose(library);
        throw ArchiveError("Resource \"" + resourceName + "\" of type TARCHIVE not found");
    }
    return std::make_unique<ResourceStream>(library, data, *size);
}

} // namespace ql
