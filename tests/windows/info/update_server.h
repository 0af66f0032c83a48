#pragma once

#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace infotest {

/// A field of the update server's as the update dialog shows it, isolated between U+2068 and
/// U+2069.
inline std::string Isolated(const std::string& text) {
    return "\xE2\x81\xA8" + text + "\xE2\x81\xA9";
}

/// An update server on 127.0.0.1 that MALVOREN_UPDATE_URL names while it lives. It answers
/// every request with `body` (status 200 unless `status` says otherwise; or with `raw`, when
/// set), a proxy's request for a whole address too, or, when told to stay
/// silent, answers nothing and runs `onSilentRequest` instead (a test moves the timers there, while
/// the request waits). `hangUps` counts the connections that ended, by either side.
class UpdateServer {
public:
    explicit UpdateServer(std::string body)
        : m_body(std::move(body)) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        m_env = std::make_unique<ScopedEnv>(
            "MALVOREN_UPDATE_URL", "http://127.0.0.1:" + std::to_string(m_server.serverPort()));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = m_server.nextPendingConnection();
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { ++hangUps; });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                *request += socket->readAll();
                const qsizetype end = request->indexOf("\r\n\r\n");
                if (end < 0)
                    return;
                requests.push_back(request->left(request->indexOf("\r\n")).toStdString());
                heads.push_back(request->left(end).toStdString());
                request->clear();
                if (silent) {
                    if (onSilentRequest)
                        onSilentRequest();
                    return;
                }
                if (raw) {
                    socket->write(QByteArray::fromStdString(*raw));
                    socket->disconnectFromHost();
                    return;
                }
                const QByteArray body = QByteArray::fromStdString(m_body);
                socket->write("HTTP/1.1 " + QByteArray::fromStdString(status) +
                              "\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\n" +
                              QByteArray::fromStdString(headers) + "Connection: close\r\n\r\n" +
                              body);
                socket->disconnectFromHost();
            });
        });
    }

    /// The request line of every request, in order ("GET /path HTTP/1.1"), and its whole head.
    std::vector<std::string> requests;
    std::vector<std::string> heads;
    /// When set, the bytes every request gets in place of a reply, as they stand.
    std::optional<std::string> raw;
    /// The status line's code and words, and header lines (each ending in CR LF) to add.
    std::string status = "200 OK";
    std::string headers;
    bool silent = false;
    std::function<void()> onSilentRequest;
    int hangUps = 0;

    std::string Address() const {
        return "http://127.0.0.1:" + std::to_string(m_server.serverPort());
    }

private:
    QTcpServer m_server;
    std::string m_body;
    std::unique_ptr<ScopedEnv> m_env;
};

}  // namespace infotest
