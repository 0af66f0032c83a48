#include "platform/network/tls_records.h"

namespace platform {
namespace {

// The record types of TLS: change_cipher_spec, alert, handshake, application_data, heartbeat.
constexpr unsigned char kFirstRecordType = 20;
constexpr unsigned char kApplicationData = 23;
constexpr unsigned char kLastRecordType = 24;
// The type of a handshake message that opens a handshake.
constexpr unsigned char kClientHello = 1;
constexpr std::size_t kHeaderSize = 5;

unsigned char First(std::string_view piece) noexcept {
    return static_cast<unsigned char>(piece.front());
}

}  // namespace

TlsRecords::Came TlsRecords::In(std::string_view piece) noexcept {
    if (piece.empty())
        return Came::Nothing;
    const bool afterEncryptedHeader = m_afterEncryptedHeader;
    m_afterEncryptedHeader = false;
    if (afterEncryptedHeader && piece.size() == 1) {
        m_innerTypes = true;
        return First(piece) == kApplicationData ? Came::ApplicationData : Came::Nothing;
    }
    if (piece.size() != kHeaderSize)
        return Came::Nothing;
    const unsigned char type = First(piece);
    // OpenSSL shows the five bytes it took for a header before it refuses them.
    if (type < kFirstRecordType || type > kLastRecordType)
        return Came::NotTls;
    if (type != kApplicationData)
        return Came::Nothing;
    m_afterEncryptedHeader = true;
    // Over TLS 1.2 only data is encrypted so. Before TLS 1.3 shows itself (its first encrypted
    // record, in the handshake), its first record reads as data too: no request has gone out
    // on that connection yet, so no answer is counted from it.
    return m_innerTypes ? Came::Nothing : Came::ApplicationData;
}

void TlsRecords::Out(std::string_view piece) noexcept {
    // A handshake message of four bytes or more that is a ClientHello: a new connection.
    if (piece.size() >= 4 && First(piece) == kClientHello) {
        m_afterEncryptedHeader = false;
        m_innerTypes = false;
    }
}

}  // namespace platform
