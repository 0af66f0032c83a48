#include "platform/network/http_socket.h"

#include "platform/timer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSslSocket>
#include <QString>
#include <QTcpSocket>
#include <QUrl>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

// Where the tool looks for its update description unless MALVOREN_UPDATE_URL says otherwise.
// The ".invalid" domain never resolves, so a build without a real server finds no update.
constexpr const char* kDefaultUpdateServer = "http://updates.malvoren.invalid";

constexpr int kDefaultTimeoutSeconds = 60;
constexpr int kMaxRedirects = 10;

bool IsWebAddress(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

bool IsSecure(const QUrl& url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

// A decimal or hexadecimal count of bytes; none when the text is no such number. Anything above
// `ceiling` reads as `ceiling` + 1, which the cap that gave it refuses, so no count ever wraps.
std::optional<std::uint64_t> ReadCount(std::string_view text, int base, std::uint64_t ceiling) {
    if (text.empty())
        return std::nullopt;
    ceiling = std::min<std::uint64_t>(ceiling, std::uint64_t{1} << 56);
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return std::nullopt;
        value = std::min<std::uint64_t>(
            value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit),
            ceiling + 1);
    }
    return value;
}

/// One GET and the redirections it leads to, read byte by byte as it comes, so that what is
/// kept never outgrows the caps: the body, the line being read, and the few header values
/// that matter.
class Exchange {
public:
    Exchange(QEventLoop& loop, std::size_t maxBodyBytes)
        : m_loop(loop)
        , m_maxBody(maxBodyBytes) {}
    ~Exchange() { Close(); }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void Start(const QUrl& url);
    /// Ends the exchange as a failure (the time-out).
    void Fail();

    bool Finished() const noexcept { return m_finished; }
    bool Succeeded() const noexcept { return m_succeeded; }
    std::string& Body() noexcept { return m_body; }
    std::uint64_t BytesRead() const noexcept { return m_bytesRead; }

private:
    enum class Stage {
        StatusLine,
        HeaderLines,
        Body,         // a length was given: that many bytes
        BodyToClose,  // no length: the body ends with the connection
        ChunkSize,
        ChunkData,
        ChunkEnd,  // the empty line after a chunk's data
        Trailer,
    };

    void SendRequest();
    void ReadAvailable();
    void Closed();
    void Consume(const char* data, std::size_t size);
    /// Takes one byte of a line; gives true when `m_line` holds a whole line (its end taken off).
    bool TakeLineByte(char c);
    void StatusLine();
    void HeaderLine();
    void HeadEnded();
    void ChunkSizeLine();
    void AppendBody(const char* data, std::size_t size);
    void Redirect();
    void Complete();
    /// Stops listening to the socket and drops its connection.
    void Close();

    QEventLoop& m_loop;
    const std::size_t m_maxBody;
    QUrl m_url;
    std::unique_ptr<QTcpSocket> m_socket;
    std::vector<QMetaObject::Connection> m_links;
    int m_redirects = 0;
    std::uint64_t m_bytesRead = 0;
    std::size_t m_headBytes = 0;  // what came around the bodies, over the whole exchange

    Stage m_stage = Stage::StatusLine;
    std::string m_line;
    int m_status = 0;
    std::optional<std::uint64_t> m_length;
    bool m_lengthsDisagree = false;
    bool m_transferCoded = false;
    bool m_chunked = false;
    std::string m_location;
    std::uint64_t m_left = 0;  // bytes of the body or of the chunk still to come
    std::string m_body;

    bool m_finished = false;
    bool m_succeeded = false;
};

void Exchange::Start(const QUrl& url) {
    m_url = url;
    m_stage = Stage::StatusLine;
    m_line.clear();
    const bool secure = IsSecure(url);
    if (secure && !QSslSocket::supportsSsl()) {
        Fail();
        return;
    }
    if (secure)
        m_socket = std::make_unique<QSslSocket>();
    else
        m_socket = std::make_unique<QTcpSocket>();
    // Qt stops reading from the connection while this much waits unread, so a flood never
    // piles up in memory whatever the server sends.
    m_socket->setReadBufferSize(static_cast<qint64>(kHttpReadBytes));
    QTcpSocket* socket = m_socket.get();
    m_links.push_back(
        QObject::connect(socket, &QTcpSocket::readyRead, [this] { ReadAvailable(); }));
    m_links.push_back(QObject::connect(socket, &QTcpSocket::disconnected, [this] { Closed(); }));
    m_links.push_back(QObject::connect(socket, &QTcpSocket::errorOccurred, [this] { Closed(); }));
    const QString host = url.host();
    if (secure) {
        auto* ssl = static_cast<QSslSocket*>(socket);
        m_links.push_back(QObject::connect(ssl, &QSslSocket::encrypted, [this] { SendRequest(); }));
        ssl->connectToHostEncrypted(host, static_cast<quint16>(url.port(443)));
    } else {
        m_links.push_back(
            QObject::connect(socket, &QTcpSocket::connected, [this] { SendRequest(); }));
        socket->connectToHost(host, static_cast<quint16>(url.port(80)));
    }
}

void Exchange::SendRequest() {
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += "?" + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = "[" + host + "]";  // an IPv6 address
    const int defaultPort = IsSecure(m_url) ? 443 : 80;
    if (m_url.port(defaultPort) != defaultPort)
        host += ":" + QByteArray::number(m_url.port());
    // One request per connection, closed by either side once the reply is complete; no
    // compression, so the body read is the body counted.
    m_socket->write("GET " + target + " HTTP/1.1\r\nHost: " + host +
                    "\r\nUser-Agent: Malvoren\r\nAccept: */*\r\nAccept-Encoding: identity\r\n"
                    "Connection: close\r\n\r\n");
}

void Exchange::ReadAvailable() {
    char buffer[kHttpReadBytes];
    while (!m_finished && m_socket && m_socket->bytesAvailable() > 0) {
        const QTcpSocket* reading = m_socket.get();
        const qint64 got = m_socket->read(buffer, sizeof buffer);
        if (got <= 0)
            break;
        m_bytesRead += static_cast<std::uint64_t>(got);
        Consume(buffer, static_cast<std::size_t>(got));
        if (m_socket.get() != reading)
            break;  // redirected: the new connection has nothing to read yet
    }
}

void Exchange::Closed() {
    if (m_finished)
        return;
    ReadAvailable();  // what came before the end still counts
    if (m_finished)
        return;
    // Only a body without a length ends with the connection; anything else is cut short.
    if (m_stage == Stage::BodyToClose)
        Complete();
    else
        Fail();
}

void Exchange::Consume(const char* data, std::size_t size) {
    const QTcpSocket* reading = m_socket.get();
    std::size_t at = 0;
    while (at < size && !m_finished) {
        if (m_socket.get() != reading) {
            // Redirected: the rest is the old reply's body, never read, but it counts.
            m_headBytes += size - at;
            if (m_headBytes > kHttpHeadCap)
                Fail();
            return;
        }
        if (m_stage == Stage::Body || m_stage == Stage::ChunkData) {
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(m_left, size - at));
            AppendBody(data + at, take);
            at += take;
            m_left -= take;
            if (m_finished || m_left > 0)
                continue;
            if (m_stage == Stage::Body)
                Complete();
            else
                m_stage = Stage::ChunkEnd;
            continue;
        }
        if (m_stage == Stage::BodyToClose) {
            AppendBody(data + at, size - at);
            at = size;
            continue;
        }
        if (!TakeLineByte(data[at++]))
            continue;
        switch (m_stage) {
            case Stage::StatusLine:
                StatusLine();
                break;
            case Stage::HeaderLines:
                HeaderLine();
                break;
            case Stage::ChunkSize:
                ChunkSizeLine();
                break;
            case Stage::ChunkEnd:
                if (m_line.empty())
                    m_stage = Stage::ChunkSize;
                else
                    Fail();
                break;
            case Stage::Trailer:
                if (m_line.empty())
                    Complete();
                break;
            default:
                break;
        }
        m_line.clear();
    }
}

bool Exchange::TakeLineByte(char c) {
    // Every byte around the bodies counts, so header lines without end end the exchange here,
    // before the line being read holds more than the cap.
    if (++m_headBytes > kHttpHeadCap) {
        Fail();
        return false;
    }
    if (c != '\n') {
        m_line += c;
        return false;
    }
    if (!m_line.empty() && m_line.back() == '\r')
        m_line.pop_back();
    return true;
}

void Exchange::StatusLine() {
    // "HTTP/1.1 200 OK": the version, a blank and three digits.
    if (m_line.size() < 12 || m_line.compare(0, 5, "HTTP/") != 0) {
        Fail();
        return;
    }
    const std::size_t blank = m_line.find(' ');
    const std::optional<std::uint64_t> status =
        blank == std::string::npos
            ? std::nullopt
            : ReadCount(std::string_view(m_line).substr(blank + 1, 3), 10, 999);
    if (!status || *status < 100 || *status > 599) {
        Fail();
        return;
    }
    m_status = static_cast<int>(*status);
    m_length.reset();
    m_lengthsDisagree = false;
    m_transferCoded = false;
    m_chunked = false;
    m_location.clear();
    m_stage = Stage::HeaderLines;
}

void Exchange::HeaderLine() {
    if (m_line.empty()) {
        HeadEnded();
        return;
    }
    if (m_line[0] == ' ' || m_line[0] == '\t')
        return;  // a folded line goes on a header that nothing here reads
    const std::size_t colon = m_line.find(':');
    if (colon == std::string::npos)
        return;
    const std::string_view line(m_line);
    const std::string_view name = TrimBlanks(line.substr(0, colon));
    const std::string_view value = TrimBlanks(line.substr(colon + 1));
    if (EqualsIgnoringCase(name, "Content-Length")) {
        const std::optional<std::uint64_t> length = ReadCount(value, 10, m_maxBody);
        if (!length || (m_length && *m_length != *length))
            m_lengthsDisagree = true;
        m_length = length;
    } else if (EqualsIgnoringCase(name, "Transfer-Encoding")) {
        // The body is chunked when chunked is the last coding named.
        m_transferCoded = true;
        const std::size_t comma = value.rfind(',');
        m_chunked = EqualsIgnoringCase(
            TrimBlanks(comma == std::string_view::npos ? value : value.substr(comma + 1)),
            "chunked");
    } else if (EqualsIgnoringCase(name, "Location")) {
        m_location = std::string(value);
    }
}

void Exchange::HeadEnded() {
    if (m_status < 200) {
        if (m_status == 101) {
            Fail();  // another protocol: no reply of ours will come
            return;
        }
        m_stage = Stage::StatusLine;  // an interim reply: the real one follows
        return;
    }
    const bool redirect =
        m_status == 301 || m_status == 302 || m_status == 303 || m_status == 307 || m_status == 308;
    if (redirect && !m_location.empty()) {
        Redirect();
        return;
    }
    if (m_status == 204 || m_status == 304) {
        Complete();
        return;
    }
    if (m_transferCoded) {
        m_stage = m_chunked ? Stage::ChunkSize : Stage::BodyToClose;
        return;
    }
    if (m_lengthsDisagree) {
        Fail();
        return;
    }
    if (!m_length) {
        m_stage = Stage::BodyToClose;
        return;
    }
    // A reply that announces more than the cap is refused before its body comes.
    if (*m_length > m_maxBody) {
        Fail();
        return;
    }
    m_left = *m_length;
    m_stage = Stage::Body;
    if (m_left == 0)
        Complete();
}

void Exchange::ChunkSizeLine() {
    // "1a2b;name=value": the size in hexadecimal, then extensions nothing here reads.
    std::string_view size = m_line;
    size = TrimBlanks(size.substr(0, size.find(';')));
    const std::optional<std::uint64_t> length = ReadCount(size, 16, m_maxBody);
    if (!length || *length > m_maxBody - m_body.size()) {
        Fail();
        return;
    }
    m_left = *length;
    m_stage = m_left == 0 ? Stage::Trailer : Stage::ChunkData;
}

void Exchange::AppendBody(const char* data, std::size_t size) {
    if (size > m_maxBody - m_body.size()) {
        Fail();
        return;
    }
    m_body.append(data, size);
}

void Exchange::Redirect() {
    const QUrl next = m_url.resolved(QUrl(QString::fromUtf8(m_location)));
    // A redirection from https to http would hand the reply to anyone on the way.
    if (++m_redirects > kMaxRedirects || !IsWebAddress(next) ||
        (IsSecure(m_url) && !IsSecure(next))) {
        Fail();
        return;
    }
    // Called from the old socket's own signal: it goes once that signal is over.
    Close();
    m_socket.release()->deleteLater();
    m_links.clear();
    Start(next);
}

void Exchange::Complete() {
    if (m_finished)
        return;
    m_finished = true;
    m_succeeded = true;
    Close();
    m_loop.quit();
}

void Exchange::Fail() {
    if (m_finished)
        return;
    m_finished = true;
    Close();
    m_loop.quit();
}

void Exchange::Close() {
    for (const QMetaObject::Connection& link : m_links)
        QObject::disconnect(link);
    m_links.clear();
    if (m_socket)
        m_socket->abort();
}

}  // namespace

std::string HTTPSocket::Get(const std::string& address, int timeoutSeconds,
                            std::size_t maxBodyBytes) {
    m_bytesRead = 0;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!IsWebAddress(url) || !QCoreApplication::instance())
        return {};

    QEventLoop loop;
    Exchange exchange(loop, maxBodyBytes);
    Timer deadline;
    deadline.SetPeriod((timeoutSeconds > 0 ? timeoutSeconds : kDefaultTimeoutSeconds) * 1000);
    deadline.Action = [&] { exchange.Fail(); };
    deadline.SetMode(Timer::kModeSingle);

    exchange.Start(url);
    if (!exchange.Finished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.SetMode(Timer::kModeOff);
    m_bytesRead = exchange.BytesRead();
    return exchange.Succeeded() ? std::move(exchange.Body()) : std::string();
}

bool IsConnected() {
    const char* offline = std::getenv("MALVOREN_OFFLINE");
    return !(offline && std::strcmp(offline, "1") == 0);
}

std::string UpdateServerAddress() {
    const char* configured = std::getenv("MALVOREN_UPDATE_URL");
    std::string address = configured && *configured ? configured : kDefaultUpdateServer;
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

std::string UpdateAddress(const std::string& path) {
    if (!path.empty() && path.front() != '/')
        return UpdateServerAddress() + "/" + path;
    return UpdateServerAddress() + path;
}

}  // namespace platform
