#pragma once

// A small HTTP server on 127.0.0.1 for tests that download: each path of its route
// table answers with a status, headers and a body; a route marked silent accepts
// the connection and never answers. It runs on the thread that created it, so that
// thread's event loop must turn while a client waits.

#include <map>

#include <QByteArray>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

class LocalHttpServer : public QTcpServer
{
public:
    struct Route {
        int status = 200;
        QByteArray body;
        QByteArray location;  // sent as the Location header when not empty
        bool silent = false;
    };

    LocalHttpServer()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket]() { Answer(socket); });
        });
    }

    // "http://127.0.0.1:port" + path
    QString Url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
    }

    std::map<QByteArray, Route> routes;
    int requestCount = 0;
    // Requests per path.
    std::map<QByteArray, int> hits;

private:
    void Answer(QTcpSocket* socket)
    {
        QByteArray& request = m_pending[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n"))
            return;
        ++requestCount;
        const QByteArray path = request.split(' ').value(1);
        m_pending.erase(socket);
        ++hits[path];
        const auto found = routes.find(path);
        Route route = found != routes.end() ? found->second : Route{404, "missing", {}, false};
        if (route.silent)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(route.status) + " X\r\n";
        if (!route.location.isEmpty())
            response += "Location: " + route.location + "\r\n";
        response += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\nConnection: close\r\n\r\n";
        socket->write(response + route.body);
        socket->disconnectFromHost();
    }

    std::map<QTcpSocket*, QByteArray> m_pending;
};
