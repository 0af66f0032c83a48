#include "platform/network/http_socket.h"

#include "platform/base/timer.h"
#include "support/busy_machine.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace platform;

namespace {

/// Proxies set for the machine that runs the tests would carry the requests to the local
/// servers elsewhere; the proxy tests set their own.
class NoProxies : public ::testing::Environment {
public:
    void SetUp() override {
        for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY",
                                 "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            m_cleared.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
    }
    void TearDown() override { m_cleared.clear(); }

private:
    std::vector<std::unique_ptr<ScopedEnv>> m_cleared;
};
[[maybe_unused]] ::testing::Environment* const kNoProxies =
    ::testing::AddGlobalTestEnvironment(new NoProxies);

/// Runs the loop until `socket`'s Get of `address` has answered. A call that never answered
/// within 20 s (a fault: every case below ends long before) fails the test instead of holding
/// it.
HttpReply Fetch(HTTPSocket& socket, const std::string& address, int timeoutSeconds,
                std::size_t maxBodyBytes = kHttpBodyCap) {
    std::optional<HttpReply> got;
    QEventLoop loop;
    socket.Get(
        address, timeoutSeconds,
        [&](HttpReply reply) {
            got = std::move(reply);
            loop.quit();
        },
        maxBodyBytes);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(20'000);
    if (!got)
        loop.exec();
    EXPECT_TRUE(got.has_value()) << "no answer from " << address;
    if (!got) {
        socket.Cancel();
        HttpReply guard;
        guard.failure = HttpFailure::TimedOut;
        guard.reason = "the test's guard";
        return guard;
    }
    return std::move(*got);
}

HttpReply Fetch(const std::string& address, int timeoutSeconds,
                std::size_t maxBodyBytes = kHttpBodyCap) {
    HTTPSocket socket;
    return Fetch(socket, address, timeoutSeconds, maxBodyBytes);
}

/// What the update window says of a failed call: "Unable to contact the webserver." when no
/// byte of an answer is known to have come, "Unable to read the webserver's answer." when
/// something answered unusably.
enum class Word { None, Contact, Read };
Word WindowWord(const HttpReply& reply) {
    if (reply.Ok())
        return Word::None;
    return reply.status == 0 && !reply.Unreadable() ? Word::Contact : Word::Read;
}
/// How a one-reply server ends its reply.
enum class Pace {
    Close,     // writes it and closes the connection
    KeepOpen,  // writes it and keeps the connection
    Reset,     // writes it and resets the connection
    Trickle,   // writes it 7 bytes at a time, one piece every 5 ms, then closes
    Held,      // writes nothing by itself: the test sends the pieces (Send) when it chooses
};

/// Writes `piece` on `socket` (the connection of a request a server holds), and hangs up after
/// it when `last`.
void SendPiece(QTcpSocket* socket, const QByteArray& piece, bool last) {
    ASSERT_TRUE(socket);
    socket->write(piece);
    socket->flush();
    if (last)
        socket->disconnectFromHost();
}

/// A one-reply HTTP server on 127.0.0.1: once a request's head has arrived it writes `reply`
/// as `pace` says. An empty reply is a server that never answers.
class LocalServer {
public:
    LocalServer(QByteArray reply, Pace pace)
        : m_reply(std::move(reply))
        , m_pace(pace) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++hangUps; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_request += socket->readAll();
                if ((!m_request.contains("\r\n\r\n") && !anyBytes) || m_answered)
                    return;
                m_answered = true;
                m_socket = socket;
                if (!m_reply.isEmpty() && m_pace != Pace::Held)
                    Answer(socket);
            });
        });
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(Port()); }
    std::string Address(const std::string& path) const { return Root() + path; }
    quint16 Port() const { return m_server.serverPort(); }
    const QByteArray& Request() const { return m_request; }
    bool Answered() const { return m_answered; }
    /// Held pace: writes `piece` on the connection of the request, and hangs up after it when
    /// `last`.
    void Send(const QByteArray& piece, bool last) { SendPiece(m_socket, piece, last); }

    int hangUps = 0;
    /// Answers the first bytes that come, a request's head or not: a plain server where TLS is
    /// spoken to it.
    bool anyBytes = false;

private:
    void Answer(QTcpSocket* socket) {
        if (m_pace == Pace::Trickle) {
            auto* pieces = new QTimer(socket);
            QObject::connect(pieces, &QTimer::timeout, socket, [this, socket, pieces] {
                socket->write(m_reply.mid(m_sent, 7));
                m_sent += 7;
                if (m_sent >= m_reply.size()) {
                    pieces->stop();
                    socket->disconnectFromHost();
                }
            });
            pieces->start(5);
            return;
        }
        socket->write(m_reply);
        if (m_pace == Pace::Close) {
            socket->disconnectFromHost();
        } else if (m_pace == Pace::Reset) {
            socket->flush();
            // Lingering for no time makes the close a reset.
            const linger now{1, 0};
            ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now,
                         sizeof now);
            socket->abort();
        }
    }

    QTcpServer m_server;
    QByteArray m_reply;
    Pace m_pace;
    QByteArray m_request;
    QPointer<QTcpSocket> m_socket;
    bool m_answered = false;
    qsizetype m_sent = 0;
};

QByteArray Reply(const char* status, const QByteArray& body, bool withLength = true) {
    QByteArray head = QByteArray("HTTP/1.1 ") + status + "\r\nContent-Type: text/plain\r\n";
    if (withLength)
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return head + "\r\n" + body;
}

// Ten million zero bytes packed with deflate: 9,7xx bytes that unpack a thousandfold.
QByteArray DeflateBomb() {
    return qCompress(QByteArray(10'000'000, '\0'), 9).mid(4);  // without Qt's length prefix
}

struct ReplyCase {
    const char* name;
    QByteArray reply;
    Pace pace;
    std::string expected;
    HttpFailure failure;
};

const std::size_t kCap = kHttpBodyCap;  // 1 MiB = 1,048,576 bytes
constexpr HttpFailure kOk = HttpFailure::None;
constexpr HttpFailure kNetwork = HttpFailure::Network;

const ReplyCase kReplyCases[] = {
    {"OkGivesTheBody", Reply("200 OK", "1.2.3\nhttp://x/d\nNotes"), Pace::Close,
     "1.2.3\nhttp://x/d\nNotes", kOk},
    {"NotFoundGivesItsBodyToo", Reply("404 Not Found", "no such file"), Pace::Close, "no such file",
     kOk},
    {"ServerErrorGivesItsBodyToo", Reply("500 Internal Server Error", "down"), Pace::Close, "down",
     kOk},
    {"EmptyBodyIsEmpty", Reply("200 OK", ""), Pace::Close, "", kOk},
    {"BodyOfExactlyTheCapIsWhole", Reply("200 OK", QByteArray(kCap, 'a')), Pace::Close,
     std::string(kCap, 'a'), kOk},
    {"BodyOneByteOverTheCapIsRefused", Reply("200 OK", QByteArray(kCap + 1, 'a')), Pace::Close, "",
     HttpFailure::BodyTooLong},
    // No length, connection left open: the reply never ends, the cap ends it.
    {"NeverEndingBodyIsCutAtTheCap", Reply("200 OK", QByteArray(2 * kCap, 'b'), false),
     Pace::KeepOpen, "", HttpFailure::BodyTooLong},
    // The length promises more than comes, and the server hangs up: a broken transfer.
    {"TruncatedBodyIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"), Pace::Close, "",
     kNetwork},
    {"ResetInTheBodyIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"), Pace::Reset, "",
     kNetwork},
    {"ResetAfterACompleteReplyKeepsIt", Reply("200 OK", "2.0.0"), Pace::Reset, "2.0.0", kOk},
    // A reply that comes a few bytes at a time is gathered whole.
    {"SlowBodyIsGatheredWhole", Reply("200 OK", "3.10.0*http://x/dl*Notes"), Pace::Trickle,
     "3.10.0*http://x/dl*Notes", kOk},
    {"SlowChunkedBodyIsGatheredWhole",
     QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                "5\r\nHello\r\n7\r\n, world\r\n0\r\n\r\n"),
     Pace::Trickle, "Hello, world", kOk},
    // The connection stays open below: the reply ends where its length or framing says.
    {"BodyOfTheGivenLengthEndsTheReply", Reply("200 OK", "2.0.0"), Pace::KeepOpen, "2.0.0", kOk},
    {"ChunkedBodyIsJoined",
     QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                "5\r\nHello\r\n7;part=2\r\n, world\r\n0\r\nX-Trailer: 1\r\n\r\n"),
     Pace::KeepOpen, "Hello, world", kOk},
    {"ChunkedBodyCutShortIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nHello\r\n"), Pace::Close,
     "", kNetwork},
    {"ChunkSizeThatIsNoNumberIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nHello\r\n0\r\n\r\n"),
     Pace::KeepOpen, "", kNetwork},
    {"InterimReplyIsPassedOver",
     QByteArray("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"),
     Pace::KeepOpen, "ok", kOk},
    {"NoContentHasNoBody", QByteArray("HTTP/1.1 204 No Content\r\n\r\n"), Pace::KeepOpen, "", kOk},
    {"LinesWithoutCarriageReturnsAreRead", QByteArray("HTTP/1.0 200 OK\nContent-Length: 2\n\nok"),
     Pace::KeepOpen, "ok", kOk},
    {"NoHttpReplyIsAFailure", QByteArray("SSH-2.0-OpenSSH_9.2\r\n\r\n"), Pace::Close, "", kNetwork},
    // Bytes that make no valid status line: an answer all the same, never a body.
    {"ReplyWithoutAStatusLineIsAFailure", QByteArray("SOMETHING ELSE\r\n\r\n"), Pace::Close, "",
     kNetwork},
    {"OldStyleReplyHoldingADescriptionIsAFailure", QByteArray("3.10.0*http://x/dl*Notes"),
     Pace::Close, "", kNetwork},
    {"HeadWithBareCarriageReturnsIsAFailure",
     QByteArray("HTTP/1.1 200 OK\rContent-Length: 5\r\r2.0.0"), Pace::Close, "", kNetwork},
    {"LengthsThatDisagreeAreAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nok!"),
     Pace::Close, "", kNetwork},
    {"LengthThatIsNoNumberIsAFailure",
     QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2x\r\n\r\nok"), Pace::Close, "", kNetwork},
    // Nothing packed was asked for, so nothing is unpacked: the body is the bytes that came,
    // and ten megabytes of zeros never fill memory.
    {"PackedBodyIsNotUnpacked", Reply("200 OK\r\nContent-Encoding: deflate", DeflateBomb()),
     Pace::Close, DeflateBomb().toStdString(), kOk},
};

class HttpReplyTest : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(HttpReplyTest, GivesTheBodyOrSaysWhyNot) {
    ScopedManualTimers timers;  // the 80 s time-out never passes here
    LocalServer server(GetParam().reply, GetParam().pace);
    const HttpReply reply = Fetch(server.Address("/Malvoren/version.txt"), 80);
    EXPECT_EQ(reply.failure, GetParam().failure) << reply.reason;
    EXPECT_EQ(reply.body.size(), GetParam().expected.size());
    EXPECT_TRUE(reply.body == GetParam().expected);
    EXPECT_EQ(reply.reason.empty(), GetParam().failure == kOk) << reply.reason;
    // Every server here sent bytes: something answered, whatever they made, or (a head the
    // library drops at the close without a word) it cannot tell; never silence.
    EXPECT_TRUE(reply.answered || reply.undecided) << reply.reason;
    EXPECT_TRUE(server.Request().startsWith("GET /Malvoren/version.txt HTTP/1.1\r\n"));
    // Nothing packed is asked for.
    EXPECT_FALSE(server.Request().toLower().contains("accept-encoding"));
    EXPECT_EQ(timers->ScheduledCount(), 0u);  // the time-out is gone with the call
}

INSTANTIATE_TEST_SUITE_P(Http, HttpReplyTest, ::testing::ValuesIn(kReplyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HttpTest, StatusOfTheReplyIsKept) {
    ScopedManualTimers timers;
    LocalServer server(Reply("404 Not Found", "no such file"), Pace::Close);
    EXPECT_EQ(Fetch(server.Address("/v.txt"), 80).status, 404);
}

// A caller's own cap (the update description's is 64 KiB) holds as the default one does, and
// a reply that announces a longer body is refused before the body comes: the server below
// sends the head only and keeps the connection open, so without the refusal the call would
// wait for the time-out, which never passes here.
TEST(HttpTest, CallersCapHoldsAndAnAnnouncedLongerBodyIsRefusedAtOnce) {
    struct CapCase {
        const char* name;
        QByteArray reply;
        Pace pace;
        std::string expected;
        HttpFailure failure;
    };
    const CapCase cases[] = {
        {"exactly the cap", Reply("200 OK", QByteArray(10, '9')), Pace::Close, std::string(10, '9'),
         kOk},
        {"one over", Reply("200 OK", QByteArray(11, '9')), Pace::Close, "",
         HttpFailure::BodyTooLong},
        {"one over, no length", Reply("200 OK", QByteArray(11, '9'), false), Pace::Close, "",
         HttpFailure::BodyTooLong},
        {"announced, never sent",
         QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n999"), Pace::KeepOpen, "",
         HttpFailure::BodyTooLong},
    };
    for (const CapCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        LocalServer server(c.reply, c.pace);
        const HttpReply reply = Fetch(server.Address("/v.txt"), 80, 10);
        EXPECT_EQ(reply.body, c.expected);
        EXPECT_EQ(reply.failure, c.failure) << reply.reason;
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
        HttpFailure failure;
    };
    const ChunkCase cases[] = {
        // 4 + 6 = 10 bytes, the cap.
        {"exactly the cap", "4\r\n9999\r\n6\r\n999999\r\n0\r\n\r\n", std::string(10, '9'), kOk},
        // 4 + 7 = 11 bytes, one over.
        {"one over", "4\r\n9999\r\n7\r\n9999999\r\n0\r\n\r\n", "", HttpFailure::BodyTooLong},
        // More hexadecimal digits than any size needs: refused as malformed.
        {"announced, never sent", "ffffffffffffffffffffffff\r\n99", "", kNetwork},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        LocalServer server("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + c.chunks,
                           Pace::KeepOpen);
        const HttpReply reply = Fetch(server.Address("/v.txt"), 80, 10);
        EXPECT_EQ(reply.body, c.expected);
        EXPECT_EQ(reply.failure, c.failure) << reply.reason;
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
        HttpFailure failure;
    };
    const RedirectCase cases[] = {
        {"relative, permanent", "301 Moved Permanently", "/new.txt", "2.0.0", 2, kOk},
        {"absolute, temporary", "307 Temporary Redirect", "{root}/new.txt", "2.0.0", 2, kOk},
        {"see other, relative to the folder", "303 See Other", "new.txt", "2.0.0", 2, kOk},
        // The first request and ten redirections, then the eleventh is one too many.
        {"to itself without end", "302 Found", "/old.txt", "", 11, HttpFailure::Redirection},
        {"to another scheme", "302 Found", "ftp://127.0.0.1/new.txt", "", 1,
         HttpFailure::Redirection},
        {"to a file", "302 Found", "file:///etc/passwd", "", 1, HttpFailure::Redirection},
        // A blank is asked for as %20, as curl -L asks for it, whether the Location is relative
        // or whole: asked for as it came, the path would end at the blank ("/m/up/a"), which
        // redirects again until the bound.
        {"relative, with a blank", "302 Found", "/m/up/a b", "2.0.0", 2, kOk},
        {"absolute, with a blank", "301 Moved Permanently", "{root}/m/up/a b", "2.0.0", 2, kOk},
    };
    for (const RedirectCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        RoutedServer* self = nullptr;
        RoutedServer server([&](const QByteArray& path) {
            if (path == "/new.txt" || path == "/m/up/a%20b")
                return Reply("200 OK", "2.0.0");
            std::string location = c.location;
            if (location.rfind("{root}", 0) == 0)
                location = self->Root() + location.substr(6);
            return Moved(c.status, location);
        });
        self = &server;
        const HttpReply reply = Fetch(server.Address("/old.txt"), 80);
        EXPECT_EQ(reply.body, c.expected);
        EXPECT_EQ(reply.failure, c.failure) << reply.reason;
        EXPECT_EQ(server.requests.size(), c.requests);
        EXPECT_EQ(server.requests.front(), "GET /old.txt HTTP/1.1");
        EXPECT_EQ(timers->ScheduledCount(), 0u);
    }
}

// A failure at a later hop is the failure of that hop's address: the reply names it (the log
// line names it in turn), and says what the library said of that hop alone.
TEST(HttpTest, FailureAtALaterHopNamesItsAddress) {
    ScopedManualTimers timers;
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }  // nobody listens there any more
    const std::string gone = "http://127.0.0.1:" + std::to_string(port);
    RoutedServer server([&](const QByteArray&) { return Moved("302 Found", gone + "/m/up/a b"); });
    const HttpReply reply = Fetch(server.Address("/old.txt"), 80);
    EXPECT_EQ(reply.failure, kNetwork);
    EXPECT_EQ(reply.address, gone + "/m/up/a%20b");
    EXPECT_EQ(reply.reason, "curl error 7 (Couldn't connect to server)");
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(WindowWord(reply), Word::Contact);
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
        {"interim replies", "", "HTTP/1.1 100 Continue\r\n" + line + "\r\n"},
        {"chunk extensions", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n",
         "1;" + QByteArray(59, 'e') + "\r\nx\r\n"},
    };
    for (const FloodCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        FloodServer server(c.start, c.filler);
        HTTPSocket socket;
        const HttpReply reply = Fetch(socket, server.Address(), 80);
        EXPECT_EQ(reply.failure, HttpFailure::HeadTooLong) << reply.reason;
        EXPECT_EQ(reply.body, "");
        EXPECT_GT(socket.BytesRead(), kHttpHeadCap);
        EXPECT_LE(socket.BytesRead(), kHttpHeadCap + kHttpReadBytes);  // 80 KiB
        EXPECT_EQ(timers->ScheduledCount(), 0u);
    }
}

// One header line without end never reaches the cap's count, which takes whole lines: curl
// refuses a line longer than its own limit of 100 KiB itself, so the call still ends there.
TEST(HttpTest, OneHeaderLineWithoutEndEndsAtTheLibrarysLimit) {
    ScopedManualTimers timers;
    FloodServer server("HTTP/1.1 200 OK\r\nX-Filler: ", QByteArray(16 * 1024, 'h'));
    const HttpReply reply = Fetch(server.Address(), 80);
    EXPECT_EQ(reply.failure, HttpFailure::HeadTooLong) << reply.reason;
    EXPECT_EQ(reply.reason.rfind("a header line passed the HTTP library's limit (curl error 27", 0),
              0u)
        << reply.reason;
    EXPECT_EQ(timers->ScheduledCount(), 0u);
}

// The whole of a reply the body cap allows: 64 KiB around the body at most, the body itself, and
// the last read.
TEST(HttpTest, BodyWithoutEndIsCutAtItsCap) {
    ScopedManualTimers timers;
    FloodServer server("HTTP/1.1 200 OK\r\n\r\n", QByteArray(16 * 1024, 'b'));
    HTTPSocket socket;
    const HttpReply reply = Fetch(socket, server.Address(), 80, 100 * 1024);
    EXPECT_EQ(reply.failure, HttpFailure::BodyTooLong) << reply.reason;
    EXPECT_EQ(reply.body, "");
    EXPECT_GT(socket.BytesRead(), 100u * 1024);
    EXPECT_LE(socket.BytesRead(), 100u * 1024 + kHttpHeadCap + kHttpReadBytes);
}

TEST(HttpTest, RefusedConnectionSaysSo) {
    ScopedManualTimers timers;
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }  // nobody listens there any more
    const HttpReply reply = Fetch("http://127.0.0.1:" + std::to_string(port) + "/v.txt", 80);
    EXPECT_EQ(reply.failure, kNetwork);
    EXPECT_EQ(reply.body, "");
    // curl's code 7 and its fixed name for it, nothing of its own text.
    EXPECT_EQ(reply.reason, "curl error 7 (Couldn't connect to server)");
    EXPECT_FALSE(reply.answered);
}

// The library is loaded by the first request, not at start-up: a machine without it (or with
// something else under its name) gets a failed request that says why, never a crash, and the
// next request after it is there again works. Every name is tried in turn: a file under the
// first name that is no library of curl's never hides a working one under the next.
TEST(HttpTest, LibraryNamesAreTriedInTurn) {
    struct LibraryCase {
        const char* name;
        std::vector<std::string> files;
        std::string reasonStart;  // empty: the request is served
        // How the reply names the library that served, up to its version's digits.
        std::string library;
        const char* tls;  // the TLS library's name, as that build gives it
    };
    const char* const kCouldNot =
        "the HTTP library (libcurl, Debian's package libcurl4) could not be loaded: ";
    std::vector<LibraryCase> cases = {
        {"NoFileOfEitherName",
         {"libmalvoren-absent-a.so.4", "libmalvoren-absent-b.so.4"},
         std::string(kCouldNot) +
             "libmalvoren-absent-a.so.4: cannot open shared object file: No such file or "
             "directory; libmalvoren-absent-b.so.4: cannot open shared object file",
         "",
         ""},
        // zlib is always there and has none of curl's functions.
        {"ALibraryThatIsNotCurl",
         {"libz.so.1"},
         std::string(kCouldNot) + "libz.so.1 lacks curl_global_init()",
         "",
         ""},
        {"AMissingFirstName",
         {"libmalvoren-absent-a.so.4", "libcurl.so.4"},
         "",
         "libcurl.so.4 (libcurl ",
         ", OpenSSL/"},
        {"ALibraryThatIsNotCurlFirst",
         {"libz.so.1", "libcurl.so.4"},
         "",
         "libcurl.so.4 (libcurl ",
         ", OpenSSL/"},
    };
    // Debian's GnuTLS build, where it is there (git brings it).
    if (void* gnutls = dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL)) {
        dlclose(gnutls);
        cases.push_back({"TheGnuTlsBuildAfterOneThatIsNotCurl",
                         {"libz.so.1", "libcurl-gnutls.so.4"},
                         "",
                         "libcurl-gnutls.so.4 (libcurl ",
                         ", GnuTLS/"});
    }
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        LocalServer server(Reply("200 OK", "1.2.3"), Pace::Close);
        SetHttpLibraryNames(c.files);
        const HttpReply first = Fetch(server.Address("/v.txt"), 80);
        SetHttpLibraryNames({});
        if (c.reasonStart.empty()) {
            EXPECT_TRUE(first.Ok()) << first.reason;
            EXPECT_EQ(first.body, "1.2.3");
            // The library loaded is the one named, not the first name asked for.
            EXPECT_EQ(first.library.rfind(c.library, 0), 0u) << first.library;
            EXPECT_NE(first.library.find(c.tls), std::string::npos) << first.library;
            continue;
        }
        EXPECT_EQ(first.failure, kNetwork);
        EXPECT_EQ(first.library, "");
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(first.reason.rfind(c.reasonStart, 0), 0u) << first.reason;
        EXPECT_FALSE(server.Answered());  // nothing was sent
        const HttpReply there = Fetch(server.Address("/v.txt"), 80);
        EXPECT_TRUE(there.Ok()) << there.reason;
        EXPECT_EQ(there.body, "1.2.3");
    }
}

TEST(HttpTest, TimeOutPassesOnTheTimerDriver) {
    ScopedManualTimers timers;
    LocalServer silent(QByteArray(), Pace::KeepOpen);
    // 80 s = 80,000 ms: one millisecond short the call still waits, at 80,000 it gives up.
    bool waitedAtTheLastMillisecond = false;
    HTTPSocket socket;
    std::optional<HttpReply> got;
    socket.Get(silent.Address("/v.txt"), 80, [&](HttpReply reply) { got = std::move(reply); });
    const std::int64_t start = timers->NowMs();
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return silent.Answered(); }));  // the request is there, unanswered
    timers->Advance(79'999);
    QCoreApplication::processEvents();
    waitedAtTheLastMillisecond = !got && socket.Pending();
    timers->Advance(1);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(waitedAtTheLastMillisecond);
    EXPECT_EQ(timers->NowMs() - start, 80'000);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->failure, HttpFailure::TimedOut);
    EXPECT_EQ(got->reason,
              "no complete reply within 80 seconds (no line of an answer came from the server; "
              "the HTTP library cannot tell whether any byte of one came)");
    EXPECT_FALSE(got->answered);
    EXPECT_TRUE(got->undecided);
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] { return silent.hangUps == 1; }));  // the connection went with the call
}

/// Runs openssl with `arguments`; false when it failed or took longer than 30 s.
bool OpenSsl(const QStringList& arguments) {
    QProcess process;
    process.start("openssl", arguments);
    if (!process.waitForFinished(30'000)) {
        process.kill();
        process.waitForFinished(5'000);
        return false;
    }
    const bool ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    EXPECT_TRUE(ok) << process.readAllStandardError().toStdString();
    return ok;
}

/// A certificate authority of the test's own, and a certificate it signed for 127.0.0.1.
struct TestAuthority {
    testsupport::TempFolder folder;
    std::string authority;  // the authority's certificate, PEM
    QSslCertificate certificate;
    QSslKey key;

    bool Make() {
        const auto at = [&](const char* name) { return QString::fromStdString((folder / name)); };
        const QStringList ec{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
        if (!OpenSsl(QStringList{"req", "-x509"} + ec +
                     QStringList{"-keyout", at("ca.key"), "-out", at("ca.pem"), "-days", "2",
                                 "-subj", "/CN=Malvoren test authority", "-addext",
                                 "basicConstraints=critical,CA:TRUE", "-addext",
                                 "keyUsage=critical,keyCertSign"}) ||
            !OpenSsl(QStringList{"req"} + ec +
                     QStringList{"-keyout", at("server.key"), "-out", at("server.csr"), "-subj",
                                 "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) ||
            !OpenSsl({"x509", "-req", "-in", at("server.csr"), "-CA", at("ca.pem"), "-CAkey",
                      at("ca.key"), "-CAcreateserial", "-copy_extensions", "copy", "-days", "2",
                      "-out", at("server.pem")}))
            return false;
        authority = (folder / "ca.pem").string();
        certificate =
            QSslCertificate(QByteArray::fromStdString(testsupport::ReadAll(folder / "server.pem")));
        key = QSslKey(QByteArray::fromStdString(testsupport::ReadAll(folder / "server.key")),
                      QSsl::Ec);
        return !certificate.isNull() && !key.isNull();
    }
};

/// A proxy on 127.0.0.1 whose tunnel leads to a server of its own: it answers a tunnel request
/// (CONNECT) with "200 Connection established", then speaks TLS on the same connection with
/// `ca`'s certificate for 127.0.0.1, as the server at the tunnel's end, and holds the request
/// that comes through it: the test sends the server's answer (Send).
class TunnelServer : public QTcpServer {
public:
    explicit TunnelServer(const TestAuthority& ca)
        : m_ca(ca) {
        EXPECT_TRUE(listen(QHostAddress::LocalHost, 0));
    }
    std::string Root() const { return "http://127.0.0.1:" + std::to_string(serverPort()); }
    bool Answered() const { return m_answered; }
    const QByteArray& TunnelRequest() const { return m_tunnelRequest; }
    void Send(const QByteArray& piece, bool last) { SendPiece(m_socket, piece, last); }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(m_ca.certificate);
        configuration.setPrivateKey(m_ca.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->setSslConfiguration(configuration);
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n"))
                return;
            if (!socket->isEncrypted()) {
                m_tunnelRequest = *head;
                head->clear();
                socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
                socket->flush();
                socket->startServerEncryption();
                return;
            }
            m_answered = true;
            m_socket = socket;
        });
    }

private:
    const TestAuthority& m_ca;
    QByteArray m_tunnelRequest;
    QPointer<QSslSocket> m_socket;
    bool m_answered = false;
};

/// A server on 127.0.0.1 over TLS with `ca`'s certificate for 127.0.0.1 that holds the first
/// request: the test sends the answer (Send) when it chooses. With `http2` it speaks HTTP/2
/// (offered as "h2", as curl asks every https server): its settings go out at once, before any
/// request, and the pieces sent are HTTP/1.1 text that it frames for HTTP/2 (a piece beginning
/// "HTTP/" as the head's status alone, what follows its blank line and every other piece as
/// data). Without, it is a plain HTTP/1.1 server or forward proxy behind TLS.
class HeldTlsServer {
public:
    HeldTlsServer(const TestAuthority& ca, bool http2)
        : m_http2(http2) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(ca.certificate);
        configuration.setPrivateKey(ca.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        configuration.setAllowedNextProtocols({http2 ? QByteArray("h2") : QByteArray("http/1.1")});
        m_server.setSslConfiguration(configuration);
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
            auto* socket = static_cast<QSslSocket*>(m_server.nextPendingConnection());
            if (m_http2) {
                protocol = socket->sslConfiguration().nextNegotiatedProtocol();
                // The server's side of the connection preface: its (empty) settings.
                socket->write(Frame(kSettings, 0, 0, {}));
            }
            auto in = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, in] {
                *in += socket->readAll();
                if (m_http2)
                    ReadFrames(socket, *in);
                else if (in->contains("\r\n\r\n") && !m_socket)
                    Hold(socket, in->left(in->indexOf("\r\n")));
            });
        });
    }
    std::string Address(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(Port()) + path;
    }
    quint16 Port() const { return m_server.serverPort(); }
    bool Answered() const { return !m_socket.isNull(); }
    void Send(const QByteArray& piece, bool last) {
        if (!m_http2) {
            SendPiece(m_socket, piece, last);
            return;
        }
        ASSERT_TRUE(m_socket);
        QByteArray data = piece;
        if (piece.startsWith("HTTP/")) {
            // ":status" is entry 8 of HPACK's static table: a literal field with that name,
            // not indexed (0x08), its value three bytes long, without Huffman's code (0x03).
            const qsizetype blank = piece.indexOf("\r\n\r\n");
            data = blank < 0 ? QByteArray() : piece.mid(blank + 4);
            const QByteArray status = "\x08\x03" + piece.mid(9, 3);
            m_socket->write(Frame(kHeaders, kEndHeaders | (last && data.isEmpty() ? kEndStream : 0),
                                  m_stream, status));
        }
        if (!data.isEmpty())
            m_socket->write(Frame(kData, last ? kEndStream : 0, m_stream, data));
        m_socket->flush();
    }

    /// HTTP/2: sends a frame of `type` as it stands, on the held request's stream or (`stream`
    /// false) on the connection.
    void SendFrame(char type, char flags, bool stream, const QByteArray& payload) {
        ASSERT_TRUE(m_socket);
        m_socket->write(Frame(type, flags, stream ? m_stream : 0, payload));
        m_socket->flush();
    }
    void HangUp() {
        ASSERT_TRUE(m_socket);
        m_socket->disconnectFromHost();
    }

    std::string request;  // the request line, or for HTTP/2 "HEADERS"
    QByteArray protocol;  // what the handshake agreed on, for HTTP/2

    static constexpr char kData = 0, kHeaders = 1, kRstStream = 3, kSettings = 4, kGoAway = 7;
    static constexpr char kEndStream = 1, kEndHeaders = 4, kAck = 1;

private:
    static QByteArray Frame(char type, char flags, quint32 stream, const QByteArray& payload) {
        const auto size = static_cast<quint32>(payload.size());
        QByteArray frame;
        frame += static_cast<char>(size >> 16);
        frame += static_cast<char>(size >> 8);
        frame += static_cast<char>(size);
        frame += type;
        frame += flags;
        for (const int shift : {24, 16, 8, 0})
            frame += static_cast<char>(stream >> shift);
        return frame + payload;
    }

    void Hold(QSslSocket* socket, const QByteArray& line) {
        request = line.toStdString();
        m_socket = socket;
    }

    // Reads the client's frames after its preface: acknowledges its settings, and holds its
    // request (the first HEADERS frame) unanswered.
    void ReadFrames(QSslSocket* socket, QByteArray& in) {
        const QByteArray preface = "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n";
        if (!m_prefaceRead) {
            if (in.size() < preface.size())
                return;
            in.remove(0, preface.size());
            m_prefaceRead = true;
        }
        while (in.size() >= 9) {
            const auto byte = [&](int i) {
                return static_cast<quint32>(static_cast<uchar>(in[i]));
            };
            const quint32 size = byte(0) << 16 | byte(1) << 8 | byte(2);
            if (static_cast<quint32>(in.size()) < 9 + size)
                return;
            const char type = in[3];
            const char flags = in[4];
            const quint32 stream = (byte(5) & 0x7f) << 24 | byte(6) << 16 | byte(7) << 8 | byte(8);
            in.remove(0, static_cast<qsizetype>(9 + size));
            if (type == kSettings && (flags & kAck) == 0) {
                socket->write(Frame(kSettings, kAck, 0, {}));
            } else if (type == kHeaders && !m_socket) {
                m_stream = stream;
                Hold(socket, "HEADERS");
            }
        }
    }

    const bool m_http2;
    QSslServer m_server;
    QPointer<QSslSocket> m_socket;
    bool m_prefaceRead = false;
    quint32 m_stream = 0;
};

// The time-outs as one rule, on the timer driver: the whole 80 s bound a reply however slowly
// it comes; a server may take its time before its first byte; once it has begun, 30 s without
// a byte end the call. Only a line or body byte of the server's own answer, as the library
// hands it over, starts that count: not the proxy's answer that opens its tunnel, nor HTTP/2's
// settings that the server sends before any request, nor a line begun that the library never
// hands over, nor the end of a redirection before the next request. Each row sends the
// server's pieces at the given moments (milliseconds after its request arrived) and says how
// the call ends: its reason at that moment, and the window's word for it.
struct PieceAt {
    std::int64_t atMs;
    const char* bytes;
};
struct TimeOutCase {
    const char* name;
    std::vector<PieceAt> pieces;  // the last one hangs up after it
    std::int64_t lookUntilMs;     // the test moves the driver this far when no piece is due
    HttpFailure failure;
    const char* reason;  // for a failure, at the moment it came; "{proxy}": the proxy's address
    std::int64_t failedAtMs;
    Word word;
    enum class Route {
        Direct,
        Tunnel,      // through a proxy's tunnel (https_proxy), opened at once
        Redirected,  // after a redirection from another server, which answered at once
        Http2,       // https to a server that speaks HTTP/2
        TlsProxy,    // plain http by way of a proxy reached over TLS (http_proxy=https://...)
    };
    Route route = Route::Direct;
};
using Route = TimeOutCase::Route;
const char kHead[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";
const char kWhole[] = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n2.0.0";
const TimeOutCase kTimeOutCases[] = {
    // clang-format off
    {"AnswerAfterFortySecondsIsWaitedFor", {{40'000, kWhole}}, 40'000, kOk, "", 0, Word::None},
    {"AnswerAfterSeventyNineSecondsIsWaitedFor", {{79'000, kWhole}}, 79'000, kOk, "", 0, Word::None},
    // Pieces 25 s apart, each within the pause allowed: 75 s in all, within the whole 80 s.
    {"SlowlyComingAnswerIsGatheredWithinTheWholeTime",
        {{0, kHead}, {25'000, "2."}, {50'000, "0."}, {75'000, "0"}}, 75'000, kOk, "", 0, Word::None},
    // The same pace one piece longer: 80 s pass before its end, the whole bound ends it.
    {"SlowlyComingAnswerEndsAtTheWholeTime",
        {{0, kHead}, {25'000, "2"}, {50'000, "."}, {75'000, "0"}, {100'000, ".0"}}, 80'000,
        HttpFailure::TimedOut,
        "no complete reply within 80 seconds (HTTP status 200 from the server)", 80'000, Word::Read},
    // The head came at 10 s, then nothing: 30 s after the last byte, at 40 s.
    {"AnswerThatStopsEndsAfterThirtySecondsWithoutAByte",
        {{10'000, kHead}, {200'000, "2.0.0"}}, 40'000, HttpFailure::TimedOut,
        "the server stopped answering: no byte for 30 seconds once its answer had begun "
        "(HTTP status 200 from the server)", 40'000, Word::Read},
    // A status line begun and never ended is no line the library hands over, over plain http,
    // through a tunnel or by way of a proxy reached over TLS alike: the whole bound ends it,
    // and the reason says the library cannot tell whether anything came, never that nothing
    // did.
    {"StatusLineThatStopsEndsAtTheWholeTime",
        {{10'000, "HTTP/1.1 20"}, {200'000, "0 OK\r\n\r\n"}}, 80'000, HttpFailure::TimedOut,
        "no complete reply within 80 seconds (no line of an answer came from the server; the HTTP "
        "library cannot tell whether any byte of one came)", 80'000, Word::Contact},
    {"StatusLineThroughATunnelThatStopsEndsAtTheWholeTime",
        {{10'000, "HTTP/1.1 20"}, {200'000, "0 OK\r\n\r\n"}}, 80'000, HttpFailure::TimedOut,
        "no complete reply within 80 seconds (the proxy at {proxy} opened its tunnel with HTTP "
        "status 200; no line of an answer came from the server through it; the HTTP library "
        "cannot tell whether any byte of one came)", 80'000, Word::Contact, Route::Tunnel},
    {"StatusLineByWayOfATlsProxyThatStopsEndsAtTheWholeTime",
        {{10'000, "HTTP/1.1 20"}, {200'000, "0 OK\r\n\r\n"}}, 80'000, HttpFailure::TimedOut,
        "no complete reply within 80 seconds (no line of an answer came from the server or the "
        "proxy at {proxy} that carried the request; the HTTP library cannot tell whether any "
        "byte of one came)", 80'000, Word::Contact, Route::TlsProxy},
    {"AnswerAfterFortySecondsThroughATunnelIsWaitedFor",
        {{40'000, kWhole}}, 40'000, kOk, "", 0, Word::None, Route::Tunnel},
    {"SilenceThroughATunnelEndsAtTheWholeTime",
        {{200'000, kWhole}}, 80'000, HttpFailure::TimedOut, "no complete reply within 80 seconds "
        "(the proxy at {proxy} opened its tunnel with HTTP status 200; no line of an answer came "
        "from the server through it; the HTTP library cannot tell whether any byte of one came)",
        80'000, Word::Contact, Route::Tunnel},
    {"AnswerThroughATunnelThatStopsEndsAfterThirtySecondsWithoutAByte",
        {{10'000, kHead}, {200'000, "2.0.0"}}, 40'000, HttpFailure::TimedOut,
        "the server stopped answering: no byte for 30 seconds once its answer had begun "
        "(HTTP status 200 from the server, through the tunnel of the proxy at {proxy})", 40'000,
        Word::Read, Route::Tunnel},
    {"AnswerAfterFortySecondsAfterARedirectionIsWaitedFor",
        {{40'000, kWhole}}, 40'000, kOk, "", 0, Word::None, Route::Redirected},
    {"AnswerAfterARedirectionThatStopsEndsAfterThirtySecondsWithoutAByte",
        {{10'000, kHead}, {200'000, "2.0.0"}}, 40'000, HttpFailure::TimedOut,
        "the server stopped answering: no byte for 30 seconds once its answer had begun "
        "(HTTP status 200 from the server)", 40'000, Word::Read, Route::Redirected},
    // Over HTTP/2 the server's settings come before any answer: they start no count, so a
    // late answer is read as over HTTP/1.1, and silence is no contact.
    {"AnswerAfterFortySecondsOverHttp2IsWaitedFor",
        {{40'000, kWhole}}, 40'000, kOk, "", 0, Word::None, Route::Http2},
    {"SilenceOverHttp2EndsAtTheWholeTime",
        {{200'000, kWhole}}, 80'000, HttpFailure::TimedOut,
        "no complete reply within 80 seconds (no line of an answer came from the server; the HTTP "
        "library cannot tell whether any byte of one came)", 80'000, Word::Contact, Route::Http2},
    {"AnswerOverHttp2ThatStopsEndsAfterThirtySecondsWithoutAByte",
        {{10'000, kHead}, {200'000, "2.0.0"}}, 40'000, HttpFailure::TimedOut,
        "the server stopped answering: no byte for 30 seconds once its answer had begun "
        "(HTTP status 200 from the server)", 40'000, Word::Read, Route::Http2},
    {"AnswerAfterFortySecondsByWayOfATlsProxyIsWaitedFor",
        {{40'000, kWhole}}, 40'000, kOk, "", 0, Word::None, Route::TlsProxy},
    {"SilenceByWayOfATlsProxyEndsAtTheWholeTime",
        {{200'000, kWhole}}, 80'000, HttpFailure::TimedOut,
        "no complete reply within 80 seconds (no line of an answer came from the server or the "
        "proxy at {proxy} that carried the request; the HTTP library cannot tell whether any "
        "byte of one came)", 80'000, Word::Contact, Route::TlsProxy},
    // clang-format on
};

/// The HTTP libraries the client may load: Debian's build on OpenSSL and its build on GnuTLS,
/// each of which says the same of every row.
enum class Library { OpenSsl, GnuTls };
const char* LibraryFile(Library library) {
    return library == Library::OpenSsl ? "libcurl.so.4" : "libcurl-gnutls.so.4";
}
/// Loads `library` for the scope's calls, or says why it cannot (Skipped()).
class ScopedLibrary {
public:
    explicit ScopedLibrary(Library library) {
        if (void* there = dlopen(LibraryFile(library), RTLD_NOW | RTLD_LOCAL)) {
            dlclose(there);
            SetHttpLibraryNames({LibraryFile(library)});
        } else {
            m_absent = true;
        }
    }
    ~ScopedLibrary() { SetHttpLibraryNames({}); }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;
    bool Absent() const { return m_absent; }

private:
    bool m_absent = false;
};
const char* const kLibraryNames[] = {"", "OnGnuTls"};

class HttpTimeOutTest : public ::testing::TestWithParam<std::tuple<TimeOutCase, Library>> {};

TEST_P(HttpTimeOutTest, OneRuleOnTheTimerDriver) {
    const TimeOutCase& c = std::get<0>(GetParam());
    ScopedLibrary library(std::get<1>(GetParam()));
    if (library.Absent())
        GTEST_SKIP() << LibraryFile(std::get<1>(GetParam())) << " is not installed";
    ScopedManualTimers timers;
    HTTPSocket socket;
    // The server that holds the request, and how the test reaches it.
    std::function<bool()> answered;
    std::function<void(const QByteArray&, bool)> send;
    std::string address;
    std::string reason = c.reason;
    LocalServer server(QByteArray("held"), Pace::Held);
    std::optional<LocalServer> redirecting;
    TestAuthority ca;
    std::optional<TunnelServer> tunnel;
    std::optional<HeldTlsServer> secure;
    std::optional<ScopedEnv> proxy;
    quint16 proxyPort = 0;
    if (c.route == Route::Tunnel || c.route == Route::Http2 || c.route == Route::TlsProxy) {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "Qt has no TLS backend for the test's server";
        ASSERT_TRUE(ca.Make());
        socket.SetCertificateAuthorities(ca.authority);
    }
    if (c.route == Route::Tunnel) {
        tunnel.emplace(ca);
        proxy.emplace("https_proxy", tunnel->Root());
        proxyPort = tunnel->serverPort();
        // The port asked for is the proxy's to open; the tunnel's own server answers on it.
        address = "https://127.0.0.1:443/v.txt";
        answered = [&] { return tunnel->Answered(); };
        send = [&](const QByteArray& piece, bool last) { tunnel->Send(piece, last); };
    } else if (c.route == Route::Http2 || c.route == Route::TlsProxy) {
        secure.emplace(ca, c.route == Route::Http2);
        address = secure->Address("/v.txt");
        if (c.route == Route::TlsProxy) {
            proxy.emplace("http_proxy", secure->Address(""));
            proxyPort = secure->Port();
            address = "http://updates.malvoren.invalid/v.txt";
        }
        answered = [&] { return secure->Answered(); };
        send = [&](const QByteArray& piece, bool last) { secure->Send(piece, last); };
    } else {
        answered = [&] { return server.Answered(); };
        send = [&](const QByteArray& piece, bool last) { server.Send(piece, last); };
        address = server.Address("/v.txt");
        if (c.route == Route::Redirected) {
            redirecting.emplace(Moved("302 Found", address), Pace::Close);
            address = redirecting->Address("/old.txt");
        }
    }
    const std::size_t at = reason.find("{proxy}");
    if (at != std::string::npos)
        reason.replace(at, 7, "127.0.0.1:" + std::to_string(proxyPort));
    std::optional<HttpReply> got;
    socket.Get(address, 80, [&](HttpReply reply) { got = std::move(reply); });
    EXPECT_TRUE(testsupport::WaitUntil(answered));
    const std::int64_t start = timers->NowMs();
    const auto now = [&] { return timers->NowMs() - start; };
    std::optional<std::int64_t> endedAt;
    // Moves the driver to `ms` a millisecond at a time near each bound, so that an end is seen
    // at the moment it comes; the loop runs between moves, so curl reads what arrived.
    const auto advanceTo = [&](std::int64_t ms) {
        while (!got && now() < ms) {
            timers->Advance(std::min<std::int64_t>(ms - now(), 1'000));
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents();
            if (got && !endedAt)
                endedAt = now();
        }
    };
    for (std::size_t i = 0; i < c.pieces.size() && !got; ++i) {
        advanceTo(std::min(c.pieces[i].atMs, c.lookUntilMs));
        if (got || c.pieces[i].atMs > c.lookUntilMs)
            break;
        const bool last = i + 1 == c.pieces.size();
        const std::size_t received = socket.BytesRead();
        const std::size_t scheduled = timers->ScheduledCount();
        send(c.pieces[i].bytes, last);
        // A line begun and not ended changes nothing in the client (the library hands nothing
        // over, and no bound starts), so there is no state to wait for, and none is needed.
        if (!last && !QByteArray(c.pieces[i].bytes).contains('\n'))
            continue;
        // The piece reaches curl before the driver moves on: it reads it, or the first piece
        // starts the stall bound.
        EXPECT_TRUE(testsupport::WaitUntil([&] {
            return got.has_value() || socket.BytesRead() > received ||
                   timers->ScheduledCount() > scheduled;
        }));
    }
    advanceTo(c.lookUntilMs);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->failure, c.failure) << got->reason;
    if (c.failure == kOk) {
        EXPECT_EQ(got->body, "2.0.0");
    } else {
        EXPECT_EQ(got->reason, reason);
        ASSERT_TRUE(endedAt);
        EXPECT_EQ(*endedAt, c.failedAtMs);
    }
    EXPECT_EQ(WindowWord(*got), c.word) << got->reason;
    if (c.route == Route::Http2) {
        EXPECT_EQ(secure->protocol, "h2");
        EXPECT_EQ(secure->request, "HEADERS");
    }
    // The reason is about the address asked last: the redirection's target, not its source.
    EXPECT_EQ(got->address, c.route == Route::Redirected ? server.Address("/v.txt") : address);
    EXPECT_EQ(timers->ScheduledCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Http, HttpTimeOutTest,
                         ::testing::Combine(::testing::ValuesIn(kTimeOutCases),
                                            ::testing::Values(Library::OpenSsl, Library::GnuTls)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    kLibraryNames[static_cast<int>(std::get<1>(info.param))];
                         });

// The reasons a call gives never carry a user's part of its address or of any proxy variable,
// whatever it holds: an address or a proxy variable curl reads that cannot be taken apart whole
// is refused before any request (nothing reaches the name resolver or the library), named by
// the variable, and every other reason is formed by the client, never the library's text.
// Each row sets one variable ("{port}": a port where nobody listens) and asks for an address.
// The words of each kind of refusal are http_words's, tested beside them.
struct ProxyVariableCase {
    const char* name;
    const char* variable;  // nullptr: none
    std::string value;
    const char* address;
    HttpFailure failure;
    std::string reason;  // the whole reason
};
const std::string kAtSignWords =
    "it holds an \"@\" outside the user's part (an \"@\", \"/\", \"?\" or \"#\" in a user name or "
    "password is written %40, %2F, %3F or %23); nothing was sent";
const std::string kRefused = "Couldn't connect to server)";
const ProxyVariableCase kProxyVariableCases[] = {
    // clang-format off
    {"SlashInHttpProxy",        "http_proxy",  "http://frank:pa/s3cr@127.0.0.1:{port}",
     "http://updates.malvoren.invalid/v.txt",  HttpFailure::Proxy,
     "the proxy that http_proxy names cannot be taken apart whole: " + kAtSignWords},
    {"QuoteInHttpProxy",        "http_proxy",  "http://frank:pa's3cr@127.0.0.1:{port}",
     "http://updates.malvoren.invalid/v.txt",  HttpFailure::Network,
     "curl error 7 (" + kRefused + " (by way of the proxy that http_proxy names)"},
    {"EscapeInHttpsProxy",      "https_proxy", "http://frank:pa%2Fs3cr@127.0.0.1:{port}",
     "https://updates.malvoren.invalid/v.txt", HttpFailure::Network,
     "curl error 7 (" + kRefused + " (by way of the proxy that https_proxy names)"},
    {"UpperCaseHttpsProxy",     "HTTPS_PROXY", "HTTP://FRANK:S3CR@127.0.0.1:{port}",
     "https://updates.malvoren.invalid/v.txt", HttpFailure::Network,
     "curl error 7 (" + kRefused + " (by way of the proxy that HTTPS_PROXY names)"},
    {"IPv6InAllProxy",          "ALL_PROXY",   "http://frank:s3cr@[::1]:{port}",
     "http://updates.malvoren.invalid/v.txt",  HttpFailure::Network,
     "curl error 7 (" + kRefused + " (by way of the proxy that ALL_PROXY names)"},
    // curl reads no HTTP_PROXY in upper case (a web server's CGI sets it from a request).
    {"UpperCaseHttpProxyUnread", "HTTP_PROXY", "http://frank:pa/s3cr@127.0.0.1:{port}",
     "http://127.0.0.1:{port}/v.txt",           HttpFailure::Network, "curl error 7 (" + kRefused},
    {"NoProxy",                 "no_proxy",    "frank:s3cr@127.0.0.1",
     "http://127.0.0.1:{port}/v.txt",           HttpFailure::Network, "curl error 7 (" + kRefused},
    {"UserInTheAddress",        nullptr,       "",
     "http://frank:pa%20s3cr@127.0.0.1:{port}/v.txt", HttpFailure::Network, "curl error 7 (" + kRefused},
    {"SlashInTheAddresssPassword", nullptr,    "",
     "http://frank:pa/s3cr@127.0.0.1:{port}/v.txt",   HttpFailure::Address,
     "the address <address withheld> cannot be taken apart whole: " + kAtSignWords},
    {"FtpAddress",              nullptr,       "",
     "ftp://frank:s3cr@127.0.0.1:{port}/v.txt", HttpFailure::Address,
     "not an http or https address: \"ftp://127.0.0.1:{port}/v.txt\"; nothing was sent"},
    // clang-format on
};

TEST(HttpCredentialsTest, ReasonsNeverCarryThem) {
    quint16 port = 0;
    {
        QTcpServer closed;
        ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
        port = closed.serverPort();
    }  // nobody listens there any more
    const auto withPort = [&](std::string text) {
        for (std::size_t at = text.find("{port}"); at != std::string::npos;
             at = text.find("{port}"))
            text.replace(at, 6, std::to_string(port));
        return text;
    };
    for (const ProxyVariableCase& c : kProxyVariableCases) {
        SCOPED_TRACE(c.name);
        ScopedManualTimers timers;
        std::optional<ScopedEnv> variable;
        if (c.variable)
            variable.emplace(c.variable, withPort(c.value));
        HTTPSocket socket;
        std::optional<HttpReply> got;
        socket.Get(withPort(c.address), 80, [&](HttpReply reply) { got = std::move(reply); });
        // A refusal starts nothing: no time-out waits.
        const bool refused = c.failure == HttpFailure::Proxy || c.failure == HttpFailure::Address;
        EXPECT_EQ(timers->ScheduledCount() == 0u, refused);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return got.has_value(); }));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->failure, c.failure) << got->reason;
        EXPECT_EQ(got->reason, withPort(c.reason));
        for (const char* secret :
             {"frank", "FRANK", "s3cr", "S3CR", "fr@nk", "USRK", "PWDQ", "SECRETTAIL", "AAAAAAAA"})
            EXPECT_EQ(got->reason.find(secret), std::string::npos) << got->reason;
    }
}

// A packed body is kept as it came, and the reply names its packing.
TEST(HttpTest, PackingOfTheReplyIsNamed) {
    ScopedManualTimers timers;
    LocalServer server(Reply("200 OK\r\nContent-Encoding: gzip", "packed"), Pace::Close);
    const HttpReply reply = Fetch(server.Address("/v.txt"), 80);
    EXPECT_EQ(reply.failure, kOk) << reply.reason;
    EXPECT_EQ(reply.encoding, "gzip");
    EXPECT_EQ(reply.body, "packed");
}

// An address refused is refused before any request, whatever is wrong with it; the refusal's
// words are http_words's (AddressRefusal), tested beside them.
TEST(HttpTest, MalformedAddressesFailWithoutARequest) {
    const char* const addresses[] = {
        "",
        "version.txt",
        "http//127.0.0.1/v.txt",
        "http://",
        "ftp://127.0.0.1/v.txt",
        "file:///etc/passwd",
        "http://a b/v",
    };
    ScopedManualTimers timers;
    for (const char* address : addresses) {
        SCOPED_TRACE(address);
        const std::optional<std::string> refusal = AddressRefusal(address);
        ASSERT_TRUE(refusal);
        HTTPSocket socket;
        std::optional<HttpReply> got;
        socket.Get(address, 80, [&](HttpReply reply) { got = std::move(reply); });
        EXPECT_FALSE(got);                        // never inside Get
        EXPECT_EQ(timers->ScheduledCount(), 0u);  // no request, no wait
        EXPECT_TRUE(testsupport::WaitUntil([&] { return got.has_value(); }));
        ASSERT_TRUE(got);
        EXPECT_EQ(got->failure, HttpFailure::Address);
        EXPECT_EQ(got->reason, *refusal);
        EXPECT_FALSE(socket.Pending());
    }
}

// Ending a pending call closes its connection at once, and its answer never comes, whether the
// call is cancelled or its socket dropped.
TEST(HttpTest, CancelEndsAPendingCallAtOnce) {
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "cancelled");
        ScopedManualTimers timers;
        LocalServer silent(QByteArray(), Pace::KeepOpen);
        auto socket = std::make_unique<HTTPSocket>();
        bool answered = false;
        socket->Get(silent.Address("/v.txt"), 80, [&](HttpReply) { answered = true; });
        EXPECT_TRUE(testsupport::WaitUntil([&] { return silent.Answered(); }));
        EXPECT_TRUE(socket->Pending());
        if (drop) {
            socket.reset();
        } else {
            socket->Cancel();
            EXPECT_FALSE(socket->Pending());
        }
        EXPECT_EQ(timers->ScheduledCount(), 0u);
        EXPECT_TRUE(testsupport::WaitUntil([&] { return silent.hangUps == 1; }));
        QCoreApplication::processEvents();
        EXPECT_FALSE(answered);
    }
}

// A second Get ends the first, whose answer never comes.
TEST(HttpTest, NewGetEndsThePendingOne) {
    ScopedManualTimers timers;
    LocalServer silent(QByteArray(), Pace::KeepOpen);
    LocalServer server(Reply("200 OK", "2.0.0"), Pace::Close);
    HTTPSocket socket;
    int firstAnswers = 0;
    socket.Get(silent.Address("/v.txt"), 80, [&](HttpReply) { ++firstAnswers; });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return silent.Answered(); }));
    EXPECT_EQ(Fetch(socket, server.Address("/v.txt"), 80).body, "2.0.0");
    EXPECT_TRUE(testsupport::WaitUntil([&] { return silent.hangUps == 1; }));
    EXPECT_EQ(firstAnswers, 0);
}

/// An HTTPS server on 127.0.0.1 with `certificate`, answering every request with what `answer`
/// gives for its path.
class TlsServer {
public:
    TlsServer(const TestAuthority& ca, std::function<QByteArray(const QByteArray& path)> answer)
        : m_answer(std::move(answer)) {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(ca.certificate);
        configuration.setPrivateKey(ca.key);
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        m_server.setSslConfiguration(configuration);
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, [this] {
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
    std::string Address(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(Port()) + path;
    }
    quint16 Port() const { return m_server.serverPort(); }

    std::vector<std::string> requests;

private:
    QSslServer m_server;
    std::function<QByteArray(const QByteArray&)> m_answer;
};

// A certificate that no authority of the system's store signed is refused, and nothing is
// asked; accepted once its authority is trusted.
TEST(HttpsTest, CertificateIsVerified) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend for the test's server";
    TestAuthority ca;
    ASSERT_TRUE(ca.Make());
    ScopedManualTimers timers;
    TlsServer server(ca, [](const QByteArray&) { return Reply("200 OK", "2.0.0"); });
    {
        const HttpReply reply = Fetch(server.Address("/Malvoren/version.txt"), 80);
        EXPECT_EQ(reply.failure, kNetwork);
        EXPECT_EQ(reply.body, "");
        // curl's code 60: the peer's certificate cannot be verified.
        EXPECT_EQ(reply.reason.rfind("curl error 60 ", 0), 0u) << reply.reason;
        EXPECT_TRUE(server.requests.empty());
    }
    HTTPSocket trusting;
    trusting.SetCertificateAuthorities(ca.authority);
    const HttpReply reply = Fetch(trusting, server.Address("/Malvoren/version.txt"), 80);
    EXPECT_TRUE(reply.Ok()) << reply.reason;
    EXPECT_EQ(reply.body, "2.0.0");
    EXPECT_EQ(server.requests, std::vector<std::string>{"GET /Malvoren/version.txt HTTP/1.1"});
}

// A secure reply never leads to a plain one: its redirection to http is refused before any
// request goes out, and one to https is followed.
TEST(HttpsTest, RedirectionFromHttpsToHttpIsRefused) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend for the test's server";
    TestAuthority ca;
    ASSERT_TRUE(ca.Make());
    ScopedManualTimers timers;
    RoutedServer plain([](const QByteArray&) { return Reply("200 OK", "plain"); });
    TlsServer* self = nullptr;
    TlsServer server(ca, [&](const QByteArray& path) {
        if (path == "/to-http.txt")
            return Moved("302 Found", plain.Address("/v.txt"));
        if (path == "/to-https.txt")
            return Moved("302 Found", self->Address("/v.txt"));
        return Reply("200 OK", "secure");
    });
    self = &server;
    HTTPSocket socket;
    socket.SetCertificateAuthorities(ca.authority);
    const HttpReply refused = Fetch(socket, server.Address("/to-http.txt"), 80);
    EXPECT_EQ(refused.failure, HttpFailure::Redirection);
    EXPECT_EQ(refused.reason, "redirected from https to http: " + plain.Address("/v.txt") +
                                  " (HTTP status 302 from the server)");
    EXPECT_TRUE(plain.requests.empty());
    EXPECT_EQ(Fetch(socket, server.Address("/to-https.txt"), 80).body, "secure");
}

// A certificate refused at the end of a redirection is the same failure as one refused at
// once: nothing came from the server that was refused (the status of the redirection before it
// is no answer of this server's), so it is no answer at all, and the reason is the library's
// code alone.
TEST(HttpsTest, RefusedCertificateAfterARedirectionIsNoAnswer) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend for the test's server";
    TestAuthority ca;
    ASSERT_TRUE(ca.Make());
    ScopedManualTimers timers;
    TlsServer secure(ca, [](const QByteArray&) { return Reply("200 OK", "2.0.0"); });
    RoutedServer plain(
        [&](const QByteArray&) { return Moved("302 Found", secure.Address("/v.txt")); });
    // No authority of the test's is trusted: the system's store refuses the certificate.
    const HttpReply direct = Fetch(secure.Address("/v.txt"), 80);
    const HttpReply redirected = Fetch(plain.Address("/old.txt"), 80);
    for (const HttpReply* reply : {&direct, &redirected}) {
        EXPECT_EQ(reply->failure, kNetwork);
        EXPECT_EQ(reply->status, 0);
        EXPECT_FALSE(reply->answered);
        EXPECT_EQ(AnsweredBy(*reply), "");
        // curl's code 60: the peer's certificate cannot be verified.
        EXPECT_EQ(reply->reason.rfind("curl error 60 ", 0), 0u) << reply->reason;
    }
    EXPECT_EQ(redirected.reason, direct.reason);
    EXPECT_EQ(plain.requests, std::vector<std::string>{"GET /old.txt HTTP/1.1"});
    EXPECT_TRUE(secure.requests.empty());
}

// Bytes that make no status line the library hands over, by one rule whatever carries them
// (plain http, TLS, a proxy's tunnel, a proxy reached over TLS) and whichever build of the
// library reads them: what it refuses with a code of its own (an answer it would read as
// HTTP/0.9) is an answer, unusable, said as such; what it drops at the close without a word ("HTT",
// a head whose lines end in bare carriage returns) leaves it unable to tell whether anything
// came, and the log says so, never that the server gave no answer, while the window says it
// could not contact the server.
struct NoStatusLineCase {
    const char* name;
    QByteArray bytes;
    bool told;  // the library's code says bytes came
};
const NoStatusLineCase kNoStatusLineCases[] = {
    // clang-format off
    {"OldStyleReplyHoldingADescription", "3.10.0*http://x/dl*Notes",                    true},
    {"SomethingElse",                    "SOMETHING ELSE\r\n\r\n",                      true},
    {"AnotherProtocolsGreeting",         "SSH-2.0-OpenSSH_9.2\r\n\r\n",                 true},
    {"StatusLineBegunAndCutOff",         "HTT",                                          false},
    {"HeadWithBareCarriageReturns",      "HTTP/1.1 200 OK\rContent-Length: 5\r\r2.0.0", false},
    // clang-format on
};
enum class Carrier {
    Http,
    Https,
    Tunnel,    // https through a plain proxy's tunnel (https_proxy=http://...)
    TlsProxy,  // plain http by way of a proxy reached over TLS (http_proxy=https://...)
};

class NoStatusLineTest
    : public ::testing::TestWithParam<std::tuple<NoStatusLineCase, Carrier, Library>> {};

TEST_P(NoStatusLineTest, SaysWhatTheLibraryCanTell) {
    const NoStatusLineCase& c = std::get<0>(GetParam());
    const Carrier carrier = std::get<1>(GetParam());
    ScopedLibrary library(std::get<2>(GetParam()));
    if (library.Absent())
        GTEST_SKIP() << LibraryFile(std::get<2>(GetParam())) << " is not installed";
    ScopedManualTimers timers;  // the 80 s time-out never passes here
    HTTPSocket socket;
    TestAuthority ca;
    std::optional<LocalServer> server;
    std::optional<TlsServer> secure;
    std::optional<TunnelServer> tunnel;
    std::optional<ScopedEnv> proxy;
    std::string address;
    const std::string untold = "; the HTTP library cannot tell whether any byte of one came";
    std::string who = c.told ? "bytes with no valid HTTP status line from the server"
                             : "no line of an answer came from the server";
    if (carrier == Carrier::Http) {
        server.emplace(c.bytes, Pace::Close);
        address = server->Address("/v.txt");
    } else {
        if (!QSslSocket::supportsSsl())
            GTEST_SKIP() << "Qt has no TLS backend for the test's server";
        ASSERT_TRUE(ca.Make());
        socket.SetCertificateAuthorities(ca.authority);
        if (carrier == Carrier::Https) {
            secure.emplace(ca, [&](const QByteArray&) { return c.bytes; });
            address = secure->Address("/v.txt");
        } else if (carrier == Carrier::TlsProxy) {
            // The proxy carries the request and answers it in the server's place.
            secure.emplace(ca, [&](const QByteArray&) { return c.bytes; });
            proxy.emplace("http_proxy", secure->Address(""));
            address = "http://updates.malvoren.invalid/v.txt";
            who += " or the proxy at 127.0.0.1:" + std::to_string(secure->Port()) +
                   " that carried the request";
        } else {
            tunnel.emplace(ca);
            proxy.emplace("https_proxy", tunnel->Root());
            // The port asked for is the proxy's to open; the tunnel's own server answers on it.
            address = "https://127.0.0.1:443/v.txt";
            const std::string at = "the proxy at 127.0.0.1:" + std::to_string(tunnel->serverPort());
            who = c.told ? who + ", through the tunnel of " + at
                         : at + " opened its tunnel with HTTP status 200; " + who + " through it";
        }
    }
    if (!c.told)
        who += untold;
    std::optional<HttpReply> got;
    socket.Get(address, 80, [&](HttpReply reply) { got = std::move(reply); });
    if (tunnel) {
        EXPECT_TRUE(testsupport::WaitUntil([&] { return tunnel->Answered(); }));
        tunnel->Send(c.bytes, true);
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got);
    EXPECT_EQ(got->failure, kNetwork) << got->reason;
    EXPECT_EQ(got->status, 0);
    EXPECT_EQ(got->answered, c.told) << got->reason;
    EXPECT_EQ(got->undecided, !c.told) << got->reason;
    EXPECT_EQ(got->body, "");
    EXPECT_EQ(AnsweredBy(*got), who);
    const std::string ending = " (" + who + ")";
    EXPECT_TRUE(got->reason.ends_with(ending)) << got->reason;
    EXPECT_EQ(got->reason.find("no answer"), std::string::npos) << got->reason;
    EXPECT_EQ(WindowWord(*got), c.told ? Word::Read : Word::Contact) << got->reason;
    EXPECT_EQ(got->address, address);
    // Ended by the close, at once: the driver never moved, and no bound waits any more.
    EXPECT_EQ(timers->ScheduledCount(), 0u);
    if (secure && carrier == Carrier::TlsProxy) {
        EXPECT_EQ(secure->requests,
                  std::vector<std::string>{"GET http://updates.malvoren.invalid/v.txt HTTP/1.1"});
    }
}

std::string NoStatusLineName(
    const ::testing::TestParamInfo<std::tuple<NoStatusLineCase, Carrier, Library>>& info) {
    const char* const carriers[] = {"OverHttp", "OverHttps", "ThroughATunnel", "ByWayOfATlsProxy"};
    return std::string(std::get<0>(info.param).name) +
           carriers[static_cast<int>(std::get<1>(info.param))] +
           kLibraryNames[static_cast<int>(std::get<2>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Carriers, NoStatusLineTest,
                         ::testing::Combine(::testing::ValuesIn(kNoStatusLineCases),
                                            ::testing::Values(Carrier::Http, Carrier::Https,
                                                              Carrier::Tunnel, Carrier::TlsProxy),
                                            ::testing::Values(Library::OpenSsl, Library::GnuTls)),
                         NoStatusLineName);

// An HTTP/2 server's hostile ends, by the same rule as HTTP/1.1's: what the library hands over
// as a line is an answer; its framing is none, so a refused or reset stream, a GOAWAY or a close
// before any line leave it unable to tell whether the server answered, and the log says so.
// Every row ends at once, whichever library reads it.
struct Http2Case {
    const char* name;
    std::function<void(HeldTlsServer&)> act;
    int status;
    Word word;
    bool undecided;
};
// INTERNAL_ERROR (a REFUSED_STREAM the library would ask again on a new connection).
const char kStreamError[] = {0, 0, 0, 2};
const char kNoError[] = {0, 0, 0, 0};
const Http2Case kHttp2Cases[] = {
    {"ClosedBeforeAnyLine", [](HeldTlsServer& s) { s.HangUp(); }, 0, Word::Contact, true},
    {"StreamReset",
     [](HeldTlsServer& s) {
         s.SendFrame(HeldTlsServer::kRstStream, 0, true, QByteArray(kStreamError, 4));
     },
     0, Word::Contact, true},
    {"GoAwayBeforeTheAnswer",
     [](HeldTlsServer& s) {
         // The last stream it would serve is 0: the request is never answered.
         s.SendFrame(HeldTlsServer::kGoAway, 0, false,
                     QByteArray(kNoError, 4) + QByteArray(kStreamError, 4));
         s.HangUp();
     },
     0, Word::Contact, true},
    {"StatusThatIsNoNumber",
     [](HeldTlsServer& s) {
         s.SendFrame(HeldTlsServer::kHeaders, HeldTlsServer::kEndHeaders, true,
                     "\x08\x03"
                     "abc");
     },
     0, Word::Contact, true},
    // The head came: an answer, cut off.
    {"HeadThenReset",
     [](HeldTlsServer& s) {
         s.SendFrame(HeldTlsServer::kHeaders, HeldTlsServer::kEndHeaders, true,
                     "\x08\x03"
                     "200");
         s.SendFrame(HeldTlsServer::kData, 0, true, "2.0");
         s.SendFrame(HeldTlsServer::kRstStream, 0, true, QByteArray(kStreamError, 4));
     },
     200, Word::Read, false},
};

class Http2EndTest : public ::testing::TestWithParam<std::tuple<Http2Case, Library>> {};

TEST_P(Http2EndTest, SaysOnlyWhatTheLibraryHandedOver) {
    const Http2Case& c = std::get<0>(GetParam());
    ScopedLibrary library(std::get<1>(GetParam()));
    if (library.Absent())
        GTEST_SKIP() << LibraryFile(std::get<1>(GetParam())) << " is not installed";
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend for the test's server";
    ScopedManualTimers timers;  // the 80 s time-out never passes here
    TestAuthority ca;
    ASSERT_TRUE(ca.Make());
    HTTPSocket socket;
    socket.SetCertificateAuthorities(ca.authority);
    HeldTlsServer server(ca, true);
    std::optional<HttpReply> got;
    socket.Get(server.Address("/v.txt"), 80, [&](HttpReply reply) { got = std::move(reply); });
    EXPECT_TRUE(testsupport::WaitUntil([&] { return server.Answered(); }));
    c.act(server);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(got);
    EXPECT_EQ(server.protocol, "h2");
    EXPECT_EQ(got->failure, kNetwork) << got->reason;
    EXPECT_EQ(got->status, c.status) << got->reason;
    EXPECT_EQ(got->undecided, c.undecided) << got->reason;
    EXPECT_EQ(WindowWord(*got), c.word) << got->reason;
    const std::string who = c.undecided ? "no line of an answer came from the server; the HTTP "
                                          "library cannot tell whether any byte of one came"
                                        : "HTTP status 200 from the server";
    EXPECT_EQ(AnsweredBy(*got), who);
    EXPECT_TRUE(got->reason.ends_with(" (" + who + ")")) << got->reason;
    EXPECT_EQ(got->body, "");
    EXPECT_EQ(timers->ScheduledCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Http2, Http2EndTest,
                         ::testing::Combine(::testing::ValuesIn(kHttp2Cases),
                                            ::testing::Values(Library::OpenSsl, Library::GnuTls)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    kLibraryNames[static_cast<int>(std::get<1>(info.param))];
                         });

// Something answered where the tunnel request or the TLS handshake waited: a proxy's answer
// to the tunnel request with no valid status line, bytes that are not TLS behind a proxy's
// "200 Connection established" or where the server's handshake or a proxy's named https://
// should be. What the library reads as HTTP says who answered: the proxy's garbled answer is
// one, unusable ("read"); a line begun and cut off it cannot tell from silence; and bytes
// where TLS should be are a failed handshake, no answer to any request ("contact"), whichever
// TLS library reads them. Never that nobody answered.
struct OutOfTurnCase {
    const char* name;
    enum class Where {
        PlainProxy,     // https_proxy=http://...: the bytes answer the tunnel request
        TlsProxy,       // https_proxy=https://...: the same inside the proxy's TLS
        Server,         // https straight to a server that speaks plain HTTP
        ProxyNamedTls,  // http_proxy=https://... naming a proxy that speaks plain HTTP
    } where;
    QByteArray bytes;
    const char* who;  // "{proxy}": the proxy's address and port
    int proxyStatus;
    Word word;
};
using Where = OutOfTurnCase::Where;
const char kGarbledTunnel[] =
    "the proxy at {proxy} answered the tunnel request with no valid HTTP status line";
const char kUntoldTunnel[] =
    "the proxy at {proxy} gave no line in answer to the tunnel request; the HTTP library cannot "
    "tell whether any byte of one came";
const char kNothingThroughTheTunnel[] =
    "the proxy at {proxy} opened its tunnel with HTTP status 200; no request went through it";
const QByteArray kOpened = "HTTP/1.1 200 Connection established\r\n\r\n";
const QByteArray kForbidden = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n";
const OutOfTurnCase kOutOfTurnCases[] = {
    // clang-format off
    {"GarbageForTheTunnelRequest",        Where::PlainProxy, "SOMETHING ELSE\r\n\r\n", kGarbledTunnel, 0, Word::Read},
    {"TunnelAnswerBegunAndCutOff",        Where::PlainProxy, "HTT",                      kUntoldTunnel, 0, Word::Contact},
    {"GarbageForTheTunnelRequestOverTls", Where::TlsProxy,   "SOMETHING ELSE\r\n\r\n", kGarbledTunnel, 0, Word::Read},
    {"TunnelAnswerBegunAndCutOffOverTls", Where::TlsProxy,   "HTT",                      kUntoldTunnel, 0, Word::Contact},
    {"TunnelOpenedThenAnotherProtocol",   Where::PlainProxy, kOpened + "SSH-2.0-OpenSSH_9.2\r\n", kNothingThroughTheTunnel, 200, Word::Contact},
    {"TunnelOpenedThenPlainHttp",         Where::PlainProxy, kOpened + kForbidden,       kNothingThroughTheTunnel, 200, Word::Contact},
    {"TunnelOpenedThenPlainHttpOverTls",  Where::TlsProxy,   kOpened + kForbidden,       kNothingThroughTheTunnel, 200, Word::Contact},
    {"PlainServerWhereHttpsIsAsked",      Where::Server,     kForbidden,                 "", 0, Word::Contact},
    {"PlainProxyNamedHttps",              Where::ProxyNamedTls, kForbidden,              "", 0, Word::Contact},
    // clang-format on
};

class OutOfTurnTest : public ::testing::TestWithParam<std::tuple<OutOfTurnCase, Library>> {};

TEST_P(OutOfTurnTest, SaysOnlyWhatCame) {
    const OutOfTurnCase& c = std::get<0>(GetParam());
    ScopedLibrary library(std::get<1>(GetParam()));
    if (library.Absent())
        GTEST_SKIP() << LibraryFile(std::get<1>(GetParam())) << " is not installed";
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "Qt has no TLS backend for the test's server";
    ScopedManualTimers timers;  // the 80 s time-out never passes here
    TestAuthority ca;
    ASSERT_TRUE(ca.Make());
    HTTPSocket socket;
    socket.SetCertificateAuthorities(ca.authority);
    std::optional<LocalServer> plain;
    std::optional<TlsServer> secure;
    quint16 port = 0;
    if (c.where == Where::TlsProxy) {
        secure.emplace(ca, [&](const QByteArray&) { return c.bytes; });
        port = secure->Port();
    } else {
        plain.emplace(c.bytes, Pace::Close);
        plain->anyBytes = c.where != Where::PlainProxy;
        port = plain->Port();
    }
    const std::string at = "127.0.0.1:" + std::to_string(port);
    std::optional<ScopedEnv> proxy;
    // The port asked for is the proxy's to open.
    std::string address = "https://127.0.0.1:443/v.txt";
    if (c.where == Where::PlainProxy)
        proxy.emplace("https_proxy", "http://" + at);
    else if (c.where == Where::TlsProxy)
        proxy.emplace("https_proxy", "https://" + at);
    else if (c.where == Where::Server)
        address = "https://" + at + "/v.txt";
    else
        proxy.emplace("http_proxy", "https://" + at);
    if (c.where == Where::ProxyNamedTls)
        address = "http://updates.malvoren.invalid/v.txt";
    std::string who = c.who;
    if (const std::size_t brace = who.find("{proxy}"); brace != std::string::npos)
        who.replace(brace, 7, at);

    const HttpReply reply = Fetch(socket, address, 80);
    EXPECT_EQ(reply.failure, kNetwork) << reply.reason;
    EXPECT_EQ(reply.status, 0);
    EXPECT_EQ(reply.proxyStatus, c.proxyStatus);
    EXPECT_FALSE(reply.answered);  // no request went out
    EXPECT_EQ(WindowWord(reply), c.word) << reply.reason;
    EXPECT_EQ(AnsweredBy(reply), who);
    if (!who.empty()) {
        EXPECT_TRUE(reply.reason.ends_with(" (" + who + ")")) << reply.reason;
    }
    EXPECT_EQ(reply.reason.find("no answer"), std::string::npos) << reply.reason;
    EXPECT_EQ(reply.reason.find("did not answer"), std::string::npos) << reply.reason;
    if (secure) {
        EXPECT_EQ(secure->requests, std::vector<std::string>{"CONNECT 127.0.0.1:443 HTTP/1.1"});
    }
}

INSTANTIATE_TEST_SUITE_P(Http, OutOfTurnTest,
                         ::testing::Combine(::testing::ValuesIn(kOutOfTurnCases),
                                            ::testing::Values(Library::OpenSsl, Library::GnuTls)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    kLibraryNames[static_cast<int>(std::get<1>(info.param))];
                         });

// Behind a forward proxy (http_proxy), a plain address is asked of the proxy as a whole
// address, never as a tunnel; https_proxy alone carries secure addresses through a tunnel;
// no_proxy names hosts reached directly.
TEST(HttpProxyTest, ProxiesComeFromTheEnvironment) {
    ScopedManualTimers timers;
    LocalServer proxy(Reply("200 OK", "via the proxy"), Pace::Close);
    {
        ScopedEnv http{"http_proxy", proxy.Root()};
        const HttpReply reply = Fetch("http://updates.malvoren.invalid/Malvoren/version.txt", 80);
        EXPECT_EQ(reply.body, "via the proxy") << reply.reason;
        // A forward proxy may answer in the server's place: the reply says which carried it.
        EXPECT_EQ(reply.proxy, "127.0.0.1:" + std::to_string(proxy.Port()));
        EXPECT_FALSE(reply.tunnel);
        EXPECT_EQ(AnsweredBy(reply), "HTTP status 200 from the server or the proxy at " +
                                         reply.proxy + " that carried the request");
        EXPECT_TRUE(proxy.Request().startsWith(
            "GET http://updates.malvoren.invalid/Malvoren/version.txt HTTP/1.1\r\n"))
            << proxy.Request().toStdString();
    }
    {
        LocalServer tunnel(QByteArray("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n"),
                           Pace::Close);
        ScopedEnv https{"https_proxy", tunnel.Root()};
        const HttpReply reply = Fetch("https://updates.malvoren.invalid/Malvoren/version.txt", 80);
        EXPECT_EQ(reply.failure, kNetwork);
        // The refusal is the proxy's answer, never the server's.
        EXPECT_EQ(reply.status, 0);
        EXPECT_EQ(reply.proxyStatus, 403);
        EXPECT_TRUE(reply.tunnel);
        const std::string who = "(the proxy at 127.0.0.1:" + std::to_string(tunnel.Port()) +
                                " answered the tunnel request with HTTP status 403)";
        EXPECT_EQ(
            reply.reason.substr(reply.reason.size() - std::min(reply.reason.size(), who.size())),
            who)
            << reply.reason;
        EXPECT_TRUE(
            tunnel.Request().startsWith("CONNECT updates.malvoren.invalid:443 HTTP/1.1\r\n"))
            << tunnel.Request().toStdString();
    }
    {
        LocalServer unused(Reply("200 OK", "via the proxy"), Pace::Close);
        LocalServer direct(Reply("200 OK", "direct"), Pace::Close);
        ScopedEnv http{"http_proxy", unused.Root()};
        ScopedEnv none{"no_proxy", "127.0.0.1"};
        const HttpReply reply = Fetch(direct.Address("/v.txt"), 80);
        EXPECT_EQ(reply.body, "direct");
        EXPECT_EQ(reply.proxy, "");
        EXPECT_EQ(AnsweredBy(reply), "HTTP status 200 from the server");
        EXPECT_TRUE(unused.Request().isEmpty());
    }
}

// A reply is unreadable when something answered and no status came: the server's or a forward
// proxy's bytes, a proxy's garbled answer to the tunnel request. An answer with a status, a
// proxy's clear answer to the tunnel request, and an end from which nothing is known to have
// come, are not.
TEST(HttpReplyFieldsTest, UnreadableWhenSomethingAnsweredWithoutAStatus) {
    struct UnreadableCase {
        const char* name;
        std::function<void(HttpReply&)> set;
        bool unreadable;
    };
    const UnreadableCase cases[] = {
        {"nothing came", [](HttpReply&) {}, false},
        {"no status line", [](HttpReply& r) { r.answered = true; }, true},
        {"a status",
         [](HttpReply& r) {
             r.answered = true;
             r.status = 500;
         },
         false},
        {"garbled tunnel answer", [](HttpReply& r) { r.proxyAnswered = true; }, true},
        {"tunnel opened",
         [](HttpReply& r) {
             r.proxyAnswered = true;
             r.proxyStatus = 200;
         },
         false},
        {"tunnel refused",
         [](HttpReply& r) {
             r.proxyAnswered = true;
             r.proxyStatus = 407;
         },
         false},
        {"cannot tell", [](HttpReply& r) { r.undecided = true; }, false},
    };
    for (const UnreadableCase& c : cases) {
        SCOPED_TRACE(c.name);
        HttpReply reply;
        c.set(reply);
        EXPECT_EQ(reply.Unreadable(), c.unreadable);
    }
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
    LocalServer server(Reply("200 OK", "2.0.0"), Pace::Close);
    ScopedEnv base{"MALVOREN_UPDATE_URL", server.Address("")};
    EXPECT_EQ(Fetch(UpdateAddress("/Malvoren/version.txt"), 80).body, "2.0.0");
}

}  // namespace
