#include "platform/network/curl_library.h"

#include "platform/network/http_socket.h"
#include "platform/network/http_words.h"

#include <dlfcn.h>

#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Debian's name of the library built on OpenSSL, then the one built on GnuTLS (which git
// brings, so a desktop without the first often has the second): the same interface.
const std::vector<std::string> kCurlNames = {"libcurl.so.4", "libcurl-gnutls.so.4"};

std::vector<std::string>& CurlNames() {
    static std::vector<std::string> names = kCurlNames;
    return names;
}

// Loaded on the main thread, where every Get runs; tried again while it failed (the package
// may be installed while the tool runs), and reset when a test names other libraries.
std::optional<CurlLoad>& LoadedCurl() {
    static std::optional<CurlLoad> loaded;
    return loaded;
}

template <typename Function>
bool Find(void* handle, const char* name, Function& function, std::string& missing) {
    function = reinterpret_cast<Function>(dlsym(handle, name));
    if (!function && missing.empty())
        missing = name;
    return function != nullptr;
}

/// Runs the library's global set-up once for each library opened, all under one lock. The library
/// is loaded at the first check, when the program's other threads already run: a library that
/// says its set-up is thread-safe (CURL_VERSION_THREADSAFE) guards it itself, and for one that
/// does not, the lock keeps any two of ours from running it together (every call of the
/// library's comes from here and from the main thread).
bool SetUpOnce(void* handle, const CurlLibrary& curl) {
    static std::mutex lock;
    static std::set<void*> setUp;
    const std::lock_guard<std::mutex> guard(lock);
    if (setUp.count(handle) != 0)
        return true;
    if (curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
        return false;
    setUp.insert(handle);
    return true;
}

/// The library under `name` ready for transfers, or nothing, with why in `problem`; a file that
/// does not serve is closed again.
std::optional<CurlLibrary> OpenCurl(const std::string& name, std::string& problem) {
    void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = dlerror();
        problem = why ? why : name + ": cannot be opened";
        return std::nullopt;
    }
    CurlLibrary curl;
    std::string missing;
    bool found = Find(handle, "curl_global_init", curl.global_init, missing);
    found = Find(handle, "curl_version_info", curl.version_info, missing) && found;
    found = Find(handle, "curl_url", curl.url, missing) && found;
    found = Find(handle, "curl_url_set", curl.url_set, missing) && found;
    found = Find(handle, "curl_url_get", curl.url_get, missing) && found;
    found = Find(handle, "curl_url_cleanup", curl.url_cleanup, missing) && found;
    found = Find(handle, "curl_free", curl.free, missing) && found;
    found = Find(handle, "curl_easy_init", curl.easy_init, missing) && found;
    found = Find(handle, "curl_easy_setopt", curl.easy_setopt, missing) && found;
    found = Find(handle, "curl_easy_getinfo", curl.easy_getinfo, missing) && found;
    found = Find(handle, "curl_easy_cleanup", curl.easy_cleanup, missing) && found;
    found = Find(handle, "curl_easy_strerror", curl.easy_strerror, missing) && found;
    found = Find(handle, "curl_multi_init", curl.multi_init, missing) && found;
    found = Find(handle, "curl_multi_setopt", curl.multi_setopt, missing) && found;
    found = Find(handle, "curl_multi_add_handle", curl.multi_add_handle, missing) && found;
    found = Find(handle, "curl_multi_remove_handle", curl.multi_remove_handle, missing) && found;
    found = Find(handle, "curl_multi_cleanup", curl.multi_cleanup, missing) && found;
    found = Find(handle, "curl_multi_socket_action", curl.multi_socket_action, missing) && found;
    found = Find(handle, "curl_multi_info_read", curl.multi_info_read, missing) && found;
    found = Find(handle, "curl_multi_strerror", curl.multi_strerror, missing) && found;
    if (!found) {
        problem = name + " lacks " + missing + "()";
        dlclose(handle);
        return std::nullopt;
    }
    const curl_version_info_data* version = curl.version_info(CURLVERSION_NOW);
    if (!version || version->version_num < kOldestCurl) {
        problem = name + " is libcurl " +
                  std::string(version && version->version ? version->version : "?") +
                  ", the update check needs 7.85 or later";
        dlclose(handle);
        return std::nullopt;
    }
    curl.version = version->version_num;
    curl.words = CurlLibraryWords(name, version->version_num, version->ssl_version);
    // A library that serves stays open for the life of the process: curl's global state and
    // its threads for name lookups may outlive any one transfer.
    if (!SetUpOnce(handle, curl)) {
        problem = name + " could not set itself up (curl_global_init)";
        dlclose(handle);
        return std::nullopt;
    }
    return curl;
}

CurlLoad LoadCurl(const std::vector<std::string>& names) {
    // Every name in turn: a broken or old file under the first name must not hide a working
    // library under the next (Debian's OpenSSL and GnuTLS builds are the same interface).
    CurlLoad load;
    std::string tried;
    for (const std::string& name : names) {
        std::string problem;
        if (std::optional<CurlLibrary> curl = OpenCurl(name, problem)) {
            load.library = *curl;
            return load;
        }
        tried += (tried.empty() ? "" : "; ") + problem;
    }
    load.problem = "the HTTP library (libcurl, Debian's package libcurl4) could not be loaded: " +
                   (tried.empty() ? std::string("no library named") : tried);
    return load;
}

}  // namespace

const CurlLoad& Curl() {
    std::optional<CurlLoad>& loaded = LoadedCurl();
    if (!loaded || !loaded->library)
        loaded = LoadCurl(CurlNames());
    return *loaded;
}

void SetHttpLibraryNames(std::vector<std::string> names) {
    CurlNames() = names.empty() ? kCurlNames : std::move(names);
    LoadedCurl().reset();
}

}  // namespace platform
