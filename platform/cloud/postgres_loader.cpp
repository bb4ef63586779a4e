// The program's side of the server backend: finds its library beside the running
// executable (never anywhere a setting or the environment names) and opens it once.

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

#include "error.h"
#include "postgres_module.h"
#include "store_backend.h"

namespace cloud {
namespace {

std::filesystem::path executableFolder() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : self.parent_path();
}

struct LoadedEntry {
    PostgresModuleEntry entry = nullptr;
    std::string whyNot;
};

LoadedEntry loadEntry() {
    const auto folder = executableFolder();
    if (folder.empty()) return {nullptr, "the program's own folder cannot be found"};
    const auto file = folder / ZORVANTA_POSTGRES_MODULE;
    // Never closed: the opened stores run its code until the process ends.
    void* handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return {nullptr, ::dlerror()};
    auto* entry = reinterpret_cast<PostgresModuleEntry>(::dlsym(handle, kPostgresModuleEntry));
    if (!entry) return {nullptr, file.string() + " is not Zorvanta's PostgreSQL library"};
    return {entry, {}};
}

}  // namespace

std::unique_ptr<StoreBackend> openPostgresStore(const std::string& uri) {
    static std::once_flag once;
    static LoadedEntry loaded;
    std::call_once(once, [] { loaded = loadEntry(); });
    if (!loaded.entry)
        throw Error(code::kUnavailable, "Zorvanta cannot use a PostgreSQL store: its library " + std::string(ZORVANTA_POSTGRES_MODULE) +
                                            " could not be loaded (" + loaded.whyNot + ")");
    std::unique_ptr<StoreBackend> opened;
    loaded.entry(uri, opened);
    return opened;
}

}  // namespace cloud
