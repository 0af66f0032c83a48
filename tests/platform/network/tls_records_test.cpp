#include "platform/network/tls_records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

namespace {

// The pieces of OpenSSL's trace as curl hands them on, in the order they come (taken from
// curl --trace against a local server): a record's 5-byte header (type, version 03 03,
// length), over TLS 1.3 then the 1-byte type of what an encrypted record holds, then the
// handshake or alert message, never the data itself.
using Came = TlsRecords::Came;
struct Piece {
    bool in;  // false: a piece of what went out
    std::string bytes;
    Came came;  // what a piece that came in says
};
struct TraceCase {
    const char* name;
    std::vector<Piece> pieces;
};

std::string Bytes(std::initializer_list<unsigned char> bytes) {
    return std::string(bytes.begin(), bytes.end());
}
const std::string kHandshakeHeader = Bytes({0x16, 0x03, 0x03, 0x00, 0x7a});
const std::string kServerHello = Bytes({0x02, 0x00, 0x00, 0x76, 0x03, 0x03});
const std::string kChangeCipherHeader = Bytes({0x14, 0x03, 0x03, 0x00, 0x01});
const std::string kChangeCipher = Bytes({0x01});
const std::string kEncryptedHeader = Bytes({0x17, 0x03, 0x03, 0x00, 0xfa});
const std::string kInnerHandshake = Bytes({0x16});
const std::string kInnerData = Bytes({0x17});
const std::string kInnerAlert = Bytes({0x15});
const std::string kTicket = Bytes({0x04, 0x00, 0x00, 0xe5, 0x00, 0x00, 0x1c, 0x20});
const std::string kFinished = Bytes({0x14, 0x00, 0x00, 0x0c, 0xac, 0xa2});
const std::string kCloseNotify = Bytes({0x01, 0x00});
const std::string kClientHello = Bytes({0x01, 0x00, 0x01, 0xfc, 0x03, 0x03});
constexpr Came kNothing = Came::Nothing;
constexpr Came kData = Came::ApplicationData;

const TraceCase kTraceCases[] = {
    // The first encrypted record of TLS 1.3 (in its handshake, before any request) reads as
    // data; from then on the inner type alone tells data from session tickets and alerts.
    {"Tls13",
     {{true, kHandshakeHeader, kNothing},
      {true, kServerHello, kNothing},
      {true, kChangeCipherHeader, kNothing},
      {true, kChangeCipher, kNothing},
      {true, kEncryptedHeader, kData},
      {true, kInnerHandshake, kNothing},
      {true, kEncryptedHeader, kNothing},
      {true, kInnerHandshake, kNothing},
      {true, kTicket, kNothing},
      {true, kEncryptedHeader, kNothing},
      {true, kInnerData, kData},
      {true, kEncryptedHeader, kNothing},
      {true, kInnerAlert, kNothing},
      {true, kCloseNotify, kNothing}}},
    // TLS 1.2 encrypts only data as type 23, and shows no inner type.
    {"Tls12",
     {{true, kHandshakeHeader, kNothing},
      {true, kServerHello, kNothing},
      {true, kChangeCipherHeader, kNothing},
      {true, kHandshakeHeader, kNothing},
      {true, kFinished, kNothing},
      {true, kEncryptedHeader, kData},
      {true, kEncryptedHeader, kData}}},
    // A new handshake (a new connection after a redirection) may be TLS 1.2 again.
    {"NewHandshakeReadAnew",
     {{true, kEncryptedHeader, kData},
      {true, kInnerHandshake, kNothing},
      {true, kEncryptedHeader, kNothing},
      {false, kHandshakeHeader, kNothing},
      {false, kClientHello, kNothing},
      {true, kEncryptedHeader, kData}}},
    // Five bytes that make no record header: another protocol.
    {"PlainHttp", {{true, "HTTP/", Came::NotTls}}},
    {"SshGreeting", {{true, "SSH-2", Came::NotTls}}},
    {"NothingBeforeAHeader", {{true, kInnerData, kNothing}, {true, "", kNothing}}},
};

TEST(TlsRecordsTest, TellDataAndOtherProtocolsFromTheHandshake) {
    for (const TraceCase& c : kTraceCases) {
        SCOPED_TRACE(c.name);
        TlsRecords records;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            const Piece& piece = c.pieces[i];
            if (piece.in) {
                EXPECT_EQ(records.In(piece.bytes), piece.came);
            } else {
                records.Out(piece.bytes);
            }
        }
    }
}

}  // namespace
