#include "platform/network/http_socket.h"

#include "platform/timer.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

/// A one-reply HTTP server on 127.0.0.1: once a request's head has arrived it writes
/// `reply` and, unless told to keep it open, closes the connection.
class LocalServer {
public:
    LocalServer(QByteArray reply, bool close)
        : m_reply(std::move(reply))
        , m_close(close) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n") || m_answered)
                    return;
                m_answered = true;
                if (m_reply.isEmpty())
                    return;  // a server that never answers
                socket->write(m_reply);
                if (m_close)
                    socket->disconnectFromHost();
            });
        });
    }
    std::string Address(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + path;
    }
    const QByteArray& Request() const { return m_request; }

private:
    QTcpServer m_server;
    QByteArray m_reply;
    bool m_close;
    QByteArray m_request;
    bool m_answered = false;
};

QByteArray Reply(const char* status, const QByteArray& body, bool withLength = true) {
    QByteArray head = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

struct ReplyCase {
    const char* name;
    QByteArray reply;
    bool close;
    std::string expected;
};

const std::size_t kCap = kHttpBodyCap;  // 1 MiB = 1,048,576 bytes

const ReplyCase kReplyCases[] = {
    {"OkGivesTheBody", Reply("200 OK", "1.2.3\nhttp://x/d\nNotes"), true,
     "1.2.3\nhttp://x/d\nNotes"},
    {"NotFoundGivesItsBodyToo", Reply("404 Not Found", "no such file"), true, "no such file"},
    {"ServerErrorGivesItsBodyToo", Reply("500 Internal Server Error", "down"), true, "down"},
    {"EmptyBodyIsEmpty", Reply("200 OK", ""), true, ""},
    {"BodyOfExactlyTheCapIsWhole", Reply("200 OK", QByteArray(kCap, 'a')), true,
     std::string(kCap, 'a')},
    {"BodyOneByteOverTheCapIsRefused", Reply("200 OK", QByteArray(kCap + 1, 'a')), true, ""},
    // No length, connection left open: the reply never ends, the cap ends it.
    {"NeverEndingBodyIsCutAtTheCap", Reply("200 OK", QByteArray(2 * kCap, 'b'), false), false, ""},
    // The length promises more than comes, and the server hangs up: a broken transfer.
    {"TruncatedBodyIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"), true, ""},
    // The connection stays open below: the reply ends where its length or framing says.
    {"BodyOfTheGivenLengthEndsTheReply", Reply("200 OK", "2.0.0"), false, "2.0.0"},
    {"ChunkedBodyIsJoined",
     QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                "5\r\nHello\r\n7;part=2\r\n, world\r\n0\r\nX-Trailer: 1\r\n\r\n"),
     false, "Hello, world"},
    {"ChunkedBodyCutShortIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n"), true, ""},
    {"ChunkSizeThatIsNoNumberIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nHello\r\n0\r\n\r\n"),
     false, ""},
    {"InterimReplyIsPassedOver",
     QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
     false, "ok"},
    {"NoContentHasNoBody", QByteArray("HTTP/1.1 204 No Content\r\n\r\n"), false, ""},
    {"LinesWithoutCarriageReturnsAreRead", QByteArray("HTTP/1.0 200 OK\nContent-Length: 2\n\nok"),
     false, "ok"},
    {"NoHttpReplyIsAFailure", QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n"), true, ""},
    {"LengthsThatDisagreeAreAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!"), true, ""},
    {"LengthThatIsNoNumberIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2x\r\n\r\nok"), true, ""},
};

class HttpReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HttpReplyTest, GivesTheBodyOrNothing) {
    ScopedManualTimers timers;  // the 80 s time-out never passes here
    LocalServer server(GetParam().reply, GetParam().close);
    const std::string body = HTTPSocket().Get(server.Address("/Malvoren/version.txt"), 80);
    EXPECT_EQ(body.size(), GetParam().expected.size());
    EXPECT_TRUE(body == GetParam().expected);
    EXPECT_TRUE(server.Request().startsWith("GET /Malvoren/version.txt HTTP/1.1\r\n"));
    EXPECT_EQ(timers->ScheduledCount(), 0u);  // the time-out is gone with the call
}

INSTANTIATE_TEST_SUITE_P(Http, HttpReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A caller's own cap (the update description's is 64 KiB) holds as the default one does, and
// a reply that announces a longer body is refused before the body comes: the server below
// sends the head only and keeps the connection open, so without the refusal the call would
// wait for the time-out, which never passes here.
TEST(HttpTest, CallersCapHoldsAndAnAnnouncedLongerBodyIsRefusedAtOnce) {
    struct CapCase {
        const char* name;
        QByteArray reply;
        bool close;
        std::string expected;
    };
    const CapCase cases[] = {
        {"exactly the cap", Reply("200 OK", QByteArray(10, '9')), true, std::string(10, '9')},
        {"one over", Reply("200 OK", QByteArray(11, '9')), true, ""},
        {"one over, no length", Reply("200 OK", QByteArray(11, '9'), false), true, ""},
        {"announced, never sent",
         QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n999"), false, ""},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        LocalServer server(c.reply, c.close);
        EXPECT_EQ(HTTPSocket().Get(server.Address("/v.txt"), 80, 10), c.expected);
        EXPECT_EQ(timers->ScheduledCount(), 0u);
    }
}

// A chunked body is capped as a body with a length is: by what the chunks add up to, and a
// chunk that announces more than is left is refused before its data comes.
TEST(HttpTest, ChunkedBodyHoldsToTheCallersCap) {
    struct ChunkCase {
        const char* name;
        QByteArray chunks;
        std::string expected;
    };
    const ChunkCase cases[] = {
        // 4 + 6 = 10 bytes, the cap.
        {"exactly the cap", "4\r\n9999\r\n6\r\n999999\r\n0\r\n\r\n", std::string(10, '9')},
        // 4 + 7 = 11 bytes, one over.
        {"one over", "4\r\n9999\r\n7\r\n9999999\r\n0\r\n\r\n", ""},
        {"announced, never sent", "ffffffffffffffffffffffff\r\n99", ""},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        LocalServer server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.chunks,
                           false);
        EXPECT_EQ(HTTPSocket().Get(server.Address("/v.txt"), 80, 10), c.expected);
        EXPECT_EQ(timers->ScheduledCount(), 0u);
    }
}

/// An HTTP server on 127.0.0.1 that answers every request, on as many connections as come,
/// with what `answer` gives for its path, and closes each connection after its reply. It keeps
/// the request line of every request.
class RoutedServer {
public:
    explicit RoutedServer(std::function<QByteArray(const QByteArray& path)> answer)
        : m_answer(std::move(answer)) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                if (!request->contains("\r\n\r\n"))
                    return;
                const QByteArray line = request->left(request->indexOf("\r\n"));
                requests.push_back(line.toStdString());
                request->clear();
                socket->write(m_answer(line.split(' ').value(1)));
                socket->disconnectFromHost();
            });
        });
    }
    std::string Address(const std::string& path) const { return Root() + path; }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(m_server.serverPort()); }

    std::vector<std::string> requests;

private:
    QTcpServer m_server;
    std::function<QByteArray(const QByteArray&)> m_answer;
};

QByteArray Moved(const char* status, const std::string& location) {
    return QByteArray("HTTP/1.1 ") + status + "\r\nLocation: " + location.c_str() +
           "\r\nContent-Length: 6\r\n\r\nmoved.";
}

TEST(HttpTest, RedirectionsAreFollowedWithinBounds) {
    struct RedirectCase {
        const char* name;
        const char* status;
        std::string location;  // "{root}" stands for the server's own address
        std::string expected;
        std::size_t requests;
    };
    const RedirectCase cases[] = {
        {"relative, permanent", "301 Moved Permanently", "/new.txt", "2.0.0", 2},
        {"absolute, temporary", "307 Temporary Redirect", "{root}/new.txt", "2.0.0", 2},
        {"see other, relative to the folder", "303 See Other", "new.txt", "2.0.0", 2},
        // The first request and ten redirections, then the eleventh is one too many.
        {"to itself without end", "302 Found", "/old.txt", "", 11},
        {"to another scheme", "302 Found", "ftp://127.0.0.1/new.txt", "", 1},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        RoutedServer* self = nullptr;
        RoutedServer server([&](const QByteArray& path) {
            if (path == "/new.txt")
                return Reply("200 OK", "2.0.0");
            std::string location = c.location;
            if (location.rfind("{root}", 0) == 0)
                location = self->Root() + location.substr(6);
            return Moved(c.status, location);
        });
        self = &server;
        EXPECT_EQ(HTTPSocket().Get(server.Address("/old.txt"), 80), c.expected);
        EXPECT_EQ(server.requests.size(), c.requests);
        EXPECT_EQ(server.requests.front(), "GET /old.txt HTTP/1.1");
        EXPECT_EQ(timers->ScheduledCount(), 0u);
    }
}

/// A server on 127.0.0.1 that answers a request with `start` and then `filler` again and again,
/// more whenever what it wrote has gone out, until the client hangs up; it stops at 64 MiB so
/// that a client that never stops reading still ends.
class FloodServer {
public:
    FloodServer(QByteArray start, QByteArray filler)
        : m_start(std::move(start))
        , m_filler(std::move(filler)) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_request += socket->readAll();
                if (!m_request.contains("\r\n\r\n") || m_started)
                    return;
                m_started = true;
                socket->write(m_start);
                Refill(socket);
            });
            QObject::connect(socket, &QTcpSocket::bytesWritten, socket,
                             [this, socket] { Refill(socket); });
        });
    }
    std::string Address() const {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort()) + "/v.txt";
    }
    qint64 Written() const { return m_written; }

private:
    void Refill(QTcpSocket* socket) {
        while (socket->state() == QAbstractSocket::ConnectedState &&
               socket->bytesToWrite() < 4 * m_filler.size() && m_written < kStopAt) {
            socket->write(m_filler);
            m_written += m_filler.size();
        }
    }
    static constexpr qint64 kStopAt = 64 * 1024 * 1024;
    QTcpServer m_server;
    QByteArray m_start;
    QByteArray m_filler;
    QByteArray m_request;
    bool m_started = false;
    qint64 m_written = 0;
};

// What comes around the body is capped over the whole reply: a server that never ends its
// head fails the call once 64 KiB of it has come, and the client has read no more than that and
// one read of 16 KiB. Without the cap the call would read for its whole time-out, which never
// passes here, and fail only on the server's 64 MiB.
TEST(HttpTest, HeadWithoutEndIsCutAtItsCap) {
    struct FloodCase {
        const char* name;
        QByteArray start;
        QByteArray filler;
    };
    const QByteArray line = "X-Filler: " + QByteArray(52, 'h') + "\r\n";  // 64 bytes
    const FloodCase cases[] = {
        {"header lines", "HTTP/1.1 200 OK\r\n", line.repeated(256)},
        {"one header line", "HTTP/1.1 200 OK\r\nX-Filler: ", QByteArray(16 * 1024, 'h')},
        {"interim replies", "", "HTTP/1.1 100 Continue\r\n" + line + "\r\n"},
        {"chunk extensions", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1;" + QByteArray(59, 'e') + "\r\nx\r\n"},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        FloodServer server(c.start, c.filler);
        HTTPSocket socket;
        EXPECT_EQ(socket.Get(server.Address(), 80), "");
        EXPECT_GT(socket.BytesRead(), kHttpHeadCap);
        EXPECT_LE(socket.BytesRead(), kHttpHeadCap + kHttpReadBytes);  // 80 KiB
        EXPECT_EQ(timers->ScheduledCount(), 0u);
    }
}

// The whole of a reply the body cap allows: 64 KiB around the body at most, the body itself, and
// the last read.
TEST(HttpTest, BodyWithoutEndIsCutAtItsCap) {
    ScopedManualTimers timers;
    FloodServer server("HTTP/1.1 200 OK\r\n\r\n", QByteArray(16 * 1024, 'b'));
    HTTPSocket socket;
    EXPECT_EQ(socket.Get(server.Address(), 80, 100 * 1024), "");
    EXPECT_GT(socket.BytesRead(), 100u * 1024);
    EXPECT_LE(socket.BytesRead(), 100u * 1024 + kHttpHeadCap + kHttpReadBytes);
}

TEST(HttpTest, RefusedConnectionGivesNothing) {
    ScopedManualTimers timers;
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }  // nobody listens there any more
    EXPECT_EQ(HTTPSocket().Get("http://127.0.0.1:" + std::to_string(port) + "/v.txt", 80), "");
}

TEST(HttpTest, TimeOutPassesOnTheTimerDriver) {
    ScopedManualTimers timers;
    LocalServer silent(QByteArray(), false);
    // 80 s = 80,000 ms: one millisecond short the call still waits, at 80,000 it gives up.
    bool waitedAtTheLastMillisecond = false;
    QTimer::singleShot(0, [&] {
        timers->Advance(79'999);
        waitedAtTheLastMillisecond = timers->ScheduledCount() == 1;
        QTimer::singleShot(0, [&] { timers->Advance(1); });
    });
    const std::int64_t start = timers->NowMs();
    EXPECT_EQ(HTTPSocket().Get(silent.Address("/v.txt"), 80), "");
    EXPECT_TRUE(waitedAtTheLastMillisecond);
    EXPECT_EQ(timers->NowMs() - start, 80'000);
}

TEST(HttpTest, MalformedAddressesGiveNothingAtOnce) {
    ScopedManualTimers timers;
    bool loopRan = false;
    QTimer probe;  // gone with the test, so it never fires into a later one
    probe.setSingleShot(true);
    QObject::connect(&probe, &QTimer::timeout, [&] { loopRan = true; });
    probe.start(0);
    for (const char* address : {"", "version.txt", "http//127.0.0.1/v.txt", "http://",
                                "ftp://127.0.0.1/v.txt", "file:///etc/passwd", "http://a b/v"}) {
        EXPECT_EQ(HTTPSocket().Get(address, 80), "") << address;
    }
    EXPECT_FALSE(loopRan);  // no request, no wait
    EXPECT_EQ(timers->ScheduledCount(), 0u);
}

TEST(NetworkTest, OfflineOnlyWhenAskedFor) {
    {
        ScopedEnv offline{"MALVOREN_OFFLINE", "1"};
        EXPECT_FALSE(IsConnected());
    }
    {
        ScopedEnv offline{"MALVOREN_OFFLINE", "0"};
        EXPECT_TRUE(IsConnected());
    }
    ScopedEnv offline{"MALVOREN_OFFLINE", std::nullopt};
    EXPECT_TRUE(IsConnected());
}

TEST(NetworkTest, UpdateAddressAppendsThePathToTheServer) {
    {
        ScopedEnv server{"MALVOREN_UPDATE_URL", "http://127.0.0.1:8080/"};
        EXPECT_EQ(UpdateServerAddress(), "http://127.0.0.1:8080");
        EXPECT_EQ(UpdateAddress("/Malvoren/version.txt"),
                  "http://127.0.0.1:8080/Malvoren/version.txt");
        EXPECT_EQ(UpdateAddress("Malvoren/version.txt"),
                  "http://127.0.0.1:8080/Malvoren/version.txt");
    }
    ScopedEnv server{"MALVOREN_UPDATE_URL", std::nullopt};
    EXPECT_EQ(UpdateAddress("/Malvoren/version.txt"),
              "http://updates.malvoren.invalid/Malvoren/version.txt");
}

TEST(NetworkTest, ServedUpdateDescriptionThroughTheConfiguredServer) {
    ScopedManualTimers timers;
    LocalServer server(Reply("200 OK", "2.0.0"), true);
    ScopedEnv base{"MALVOREN_UPDATE_URL", server.Address("")};
    EXPECT_EQ(HTTPSocket().Get(UpdateAddress("/Malvoren/version.txt"), 80), "2.0.0");
}

}  // namespace
