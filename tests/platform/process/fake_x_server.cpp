#include "platform/process/fake_x_server.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

namespace fakex {
namespace {

namespace fs = std::filesystem;

template <typename T>
void Put(std::string& bytes, T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Loops because a socket read may return fewer bytes than asked. Returns false on end of stream or
// any read error, so callers stop instead of parsing a partial message.
bool ReadAll(int fd, char* into, std::size_t count) {
    while (count > 0) {
        const ssize_t got = ::read(fd, into, count);
        if (got <= 0)
            return false;
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

bool Skip(int fd, std::size_t count) {
    std::vector<char> sink(count);
    // A zero count succeeds without touching the descriptor, e.g. an opening with no authorisation
    // name or data.
    return count == 0 || ReadAll(fd, sink.data(), count);
}

}  // namespace

int FreeDisplayNumber() {
    // The start is 4700 plus three times the pid modulo 1000, e.g. pid 1234 gives 5402. Stepping
    // by 3000 stays in the same lane (8402, 11402, …), so neighbouring pids never share numbers.
    for (int n = 4700 + (::getpid() % 1000) * 3;; n += 3000) {
        if (!fs::exists("/tmp/.X11-unix/X" + std::to_string(n)) &&
            !fs::exists("/tmp/.X11-unix/X" + std::to_string(n + 1)) &&
            !fs::exists("/tmp/.X11-unix/X" + std::to_string(n + 2)))
            return n;
    }
}

std::string SetupReply(const SetupShape& shape) {
    std::string b;
    Put<std::uint8_t>(b, 1);  // success
    Put<std::uint8_t>(b, 0);
    Put<std::uint16_t>(b, 11);  // protocol 11.0
    Put<std::uint16_t>(b, 0);
    // Left zero here and patched once the final size is known, so a cut reply still carries a
    // length matching what is sent.
    Put<std::uint16_t>(b, 0);  // the length, set below
    Put<std::uint32_t>(b, 12'345'000);
    Put<std::uint32_t>(b, 0x00200000);  // resource id base and mask
    Put<std::uint32_t>(b, 0x001fffff);
    Put<std::uint32_t>(b, 256);     // motion buffer
    Put<std::uint16_t>(b, 4);       // vendor length
    Put<std::uint16_t>(b, 0xffff);  // maximum request length
    Put<std::uint8_t>(b, static_cast<std::uint8_t>(shape.screens));
    Put<std::uint8_t>(b, 1);                       // pixmap formats
    for (std::uint8_t v : {0, 0, 32, 32, 8, 255})  // byte orders, scan lines, key codes
        Put<std::uint8_t>(b, v);
    Put<std::uint32_t>(b, 0);
    b += "fake";
    for (std::uint8_t v : {24, 32, 32, 0, 0, 0, 0, 0})  // depth 24 at 32 bits per pixel
        Put<std::uint8_t>(b, v);
    for (int s = 0; s < shape.screens; ++s) {
        Put<std::uint32_t>(b, shape.root + static_cast<std::uint32_t>(s));
        Put<std::uint32_t>(b, 0x20);  // colormap
        Put<std::uint32_t>(b, 0xffffff);
        Put<std::uint32_t>(b, 0);
        Put<std::uint32_t>(b, 0);  // input masks
        Put<std::uint16_t>(b, shape.width);
        Put<std::uint16_t>(b, 768);
        Put<std::uint16_t>(b, 270);  // millimetres
        Put<std::uint16_t>(b, 203);
        Put<std::uint16_t>(b, 1);  // colormaps
        Put<std::uint16_t>(b, 1);
        Put<std::uint32_t>(b, shape.rootVisual);
        for (std::uint8_t v : {0, 0, 24, 1})  // backing, save unders, root depth, depths
            Put<std::uint8_t>(b, v);
        Put<std::uint8_t>(b, 24);
        Put<std::uint8_t>(b, 0);
        // The count claimed may exceed the one visual written just below, which lets a case make
        // the depth overstate its list.
        Put<std::uint16_t>(b, shape.visuals);
        Put<std::uint32_t>(b, 0);
        Put<std::uint32_t>(b, shape.listedVisual);
        for (std::uint8_t v : {4, 8})  // TrueColor, 8 bits per channel
            Put<std::uint8_t>(b, v);
        Put<std::uint16_t>(b, 256);
        Put<std::uint32_t>(b, 0xff0000);
        Put<std::uint32_t>(b, 0x00ff00);
        Put<std::uint32_t>(b, 0x0000ff);
        Put<std::uint32_t>(b, 0);
    }
    if (shape.cutAfter != 0)
        b.resize(shape.cutAfter);
    // Counts 4-byte units after the first 8 bytes. Cutting at kBeforeScreens (52) gives (52 - 8) /
    // 4 = 11.
    const auto units = static_cast<std::uint16_t>((b.size() - 8) / 4);
    std::memcpy(b.data() + 6, &units, sizeof units);
    return b;
}

bool ReadOpening(int fd) {
    char head[12];
    if (!ReadAll(fd, head, sizeof head))
        return false;
    std::uint16_t name = 0;
    std::uint16_t data = 0;
    std::memcpy(&name, head + 6, 2);
    std::memcpy(&data, head + 8, 2);
    // Each length is rounded up to a multiple of 4, e.g. a name of 18 bytes skips 20.
    return Skip(fd, (name + 3u) / 4 * 4 + (data + 3u) / 4 * 4);
}

void AnswerEveryRequest(int fd) {
    for (std::uint16_t sequence = 1;; ++sequence) {
        char head[4];
        if (!ReadAll(fd, head, sizeof head))
            return;
        std::uint16_t units = 0;
        std::memcpy(&units, head + 2, 2);
        std::uint32_t length = units;
        // The extended length counts the extra 4-byte word too. Subtracting one makes the skip
        // below, length × 4 − 4, cover just the body after both words. Values below 2 cannot cover
        // those words and end the loop.
        if (length == 0) {  // a big request: its length follows
            if (!ReadAll(fd, reinterpret_cast<char*>(&length), 4) || length < 2)
                return;
            length -= 1;
        }
        if (length == 0 || !Skip(fd, std::size_t{length} * 4 - 4))
            return;
        char reply[32] = {};
        // Type 1 marks a reply. The 16-bit sequence wraps after 65535, matching the protocol's own
        // counter width.
        reply[0] = 1;
        std::memcpy(reply + 2, &sequence, 2);
        if (::write(fd, reply, sizeof reply) != static_cast<ssize_t>(sizeof reply))
            return;
    }
}

testsupport::SocketServer FakeXServer(int number, std::string setup, bool closeAfterSetUp) {
    return testsupport::SocketServer::Local(
        "/tmp/.X11-unix/X" + std::to_string(number), true,
        [setup = std::move(setup), closeAfterSetUp](int fd, int) {
            if (!ReadOpening(fd) ||
                ::write(fd, setup.data(), setup.size()) != static_cast<ssize_t>(setup.size()))
                return;
            if (!closeAfterSetUp)
                AnswerEveryRequest(fd);
        });
}

}  // namespace fakex
