#include "platform/network/http_words.h"

#include "platform/network/curl_library.h"
#include "platform/network/http_socket.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

std::string AddressForLog(std::string_view address) {
    // A user's part always ends in an "@": an address without one has none to take out.
    if (address.find('@') == std::string_view::npos)
        return std::string(address);
    const CurlLoad& curl = Curl();
    if (!curl.library)
        return std::string(kAddressWithheld);
    const CurlLibrary& lib = *curl.library;
    CURLU* url = lib.url();
    if (!url)
        return std::string(kAddressWithheld);
    // Read as the library reads a proxy's address: any scheme, http when none is given.
    bool read = lib.url_set(url, CURLUPART_URL, std::string(address).c_str(),
                            CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME) == CURLUE_OK;
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS})
        read = read && lib.url_set(url, part, nullptr, 0) == CURLUE_OK;
    char* written = nullptr;
    read = read && lib.url_get(url, CURLUPART_URL, &written, 0) == CURLUE_OK && written;
    std::string shown = read ? std::string(written) : std::string();
    lib.free(written);
    lib.url_cleanup(url);
    // An "@" left over stands in a part the parser saw as path or query, where a user who
    // mistyped the address may have put a password: the address is not shown at all.
    if (!read || shown.find('@') != std::string::npos)
        return std::string(kAddressWithheld);
    return shown;
}

std::string WithoutCredentials(std::string_view text, const std::vector<std::string>& addresses) {
    // The longest first, so that an address inside another (a proxy's, a server's without
    // its path) never splits the longer one before it is replaced whole.
    std::vector<std::string> sorted = addresses;
    std::sort(sorted.begin(), sorted.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    std::string out(text);
    for (const std::string& address : sorted) {
        if (address.find('@') == std::string::npos)
            continue;
        const std::string shown = AddressForLog(address);
        for (std::size_t at = out.find(address); at != std::string::npos;
             at = out.find(address, at + shown.size()))
            out.replace(at, address.size(), shown);
    }
    // curl's own words for the user it sends ("Proxy auth using Basic with user 'bob'").
    const std::string_view userMark = "with user '";
    for (std::size_t from = out.find(userMark); from != std::string::npos;
         from = out.find(userMark, from + 1)) {
        const std::size_t begin = from + userMark.size();
        const std::size_t end = out.find('\'', begin);
        if (end == std::string::npos)
            break;
        out.replace(begin, end - begin, "***");
    }
    return out;
}

std::string AnsweredBy(const HttpReply& reply) {
    const std::string proxy = "the proxy at " + reply.proxy;
    if (reply.status != 0) {
        const std::string status = "HTTP status " + std::to_string(reply.status);
        if (reply.proxy.empty())
            return status + " from the server";
        if (reply.tunnel)
            return status + " from the server, through the tunnel of " + proxy;
        // Only a proxy asks for its own credentials.
        if (reply.status == 407)
            return status + " from " + proxy;
        return status + " from the server or " + proxy + " that carried the request";
    }
    if (reply.proxy.empty())
        return {};
    if (!reply.tunnel)
        return "no answer came through " + proxy;
    if (reply.proxyStatus == 0)
        return proxy + " did not answer the tunnel request";
    const std::string proxyStatus = "HTTP status " + std::to_string(reply.proxyStatus);
    if (reply.proxyStatus / 100 == 2)
        return proxy + " opened its tunnel with " + proxyStatus +
               "; the server gave no answer to the request";
    return proxy + " answered the tunnel request with " + proxyStatus;
}

}  // namespace platform
