#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>

// Loading libcurl: the client's one way to the library, which the tool opens only when the
// first update check runs. Internal to the network module.

namespace platform {

// The oldest library that takes every option the client needs (the protocols named as text).
constexpr unsigned kOldestCurl = 0x075500;  // 7.85.0
// CURLOPT_QUICK_EXIT came with 7.87.0: an older library is not asked for it.
constexpr unsigned kQuickExitCurl = 0x075700;

/// The functions of libcurl the client calls. The library is loaded when the first Get runs,
/// not when the tool starts: it brings twenty-odd libraries of its own (TLS, SSH, LDAP, ...),
/// which would cost every start, batch mode's included, time and memory for an update check
/// that most runs never make.
struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_version_info) version_info = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_set) url_set = nullptr;
    decltype(&curl_url_get) url_get = nullptr;
    decltype(&curl_url_cleanup) url_cleanup = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_setopt) multi_setopt = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_socket_action) multi_socket_action = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_strerror) multi_strerror = nullptr;
    /// The library's version number (0x075700 is 7.87.0): options younger than kOldestCurl are
    /// set only where it takes them.
    unsigned version = 0;
    /// The library as the log names it: the file it was loaded under, its version and the TLS
    /// library it was built on (CurlLibraryWords).
    std::string words;
};

/// The library ready for transfers, or why there is none.
struct CurlLoad {
    std::optional<CurlLibrary> library;
    std::string problem;
};

/// The library ready for transfers, loaded by the first call under the names SetHttpLibraryNames
/// gave, each tried in turn; loaded again by the next call while it failed. Main thread only.
const CurlLoad& Curl();

}  // namespace platform
