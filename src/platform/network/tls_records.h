#pragma once

#include <string_view>

// What the TLS records that came say, read from the HTTP library's trace of them: over TLS the
// client never sees the bytes themselves, and the library gives up on a few bytes that make no
// HTTP ("HTT" and a close, a head whose lines end in bare carriage returns) without a word of
// them. Internal to the network module.

namespace platform {

/// Follows the trace OpenSSL gives of one connection's records, in the order they came: each
/// record's 5-byte header, then (TLS 1.3) the 1-byte type of what the record holds, then the
/// handshake or alert message it holds; the data itself is never shown. Another TLS library's
/// build of curl gives no trace, and nothing is ever reported.
class TlsRecords {
public:
    enum class Came {
        Nothing,          // a part of the handshake, an alert, or a piece not yet told apart
        ApplicationData,  // a record of the peer's data: bytes of an answer
        NotTls,           // a record header that is no TLS record: the peer speaks another
                          // protocol (a plain HTTP server, a proxy's error page)
    };

    /// What `piece`, the next piece of the trace of what came in, says.
    Came In(std::string_view piece) noexcept;
    /// Notes `piece`, the next piece of the trace of what went out: a new handshake starts the
    /// reading anew.
    void Out(std::string_view piece) noexcept;

private:
    // The last piece in was the header of an encrypted record (type 23): over TLS 1.3 the type
    // of what it holds comes next.
    bool m_afterEncryptedHeader = false;
    // The connection shows what its encrypted records hold (TLS 1.3): type 23 alone no longer
    // means data, for the handshake's last messages and the session tickets wear it too.
    bool m_innerTypes = false;
};

}  // namespace platform
