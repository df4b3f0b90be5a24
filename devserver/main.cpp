// korvath-devserver: the local stand-in of the portal's API for the demo.
//   korvath-devserver --sample-data DIR [--port N] [--state-dir DIR] [--old-server]
//                     [--fault ACTION:FAULT] [--generated-articles N]
// Listens on https://127.0.0.1 (a free port unless --port), with the stand-in for the Telegram
// Bot API beside it on a port of its own; writes "ca.pem", "telegram" (that port) and "port"
// into the state folder, prints the origin, and serves until it is stopped.
#include "dev_bot_api.h"
#include "dev_server.h"
#include "dev_sync.h"
#include "dev_vantra.h"
#include "sample_api.h"
#include "sample_corporate.h"
#include "sample_sync.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char *argv[])
{
    // Pictures are drawn with QPainter; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the portal's API server"));
    parser.addHelpOption();
    const QCommandLineOption sample(QStringLiteral("sample-data"), QStringLiteral("Folder of sample content."), QStringLiteral("dir"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: any free port)."), QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption state(QStringLiteral("state-dir"), QStringLiteral("Where ca.pem and port are written."), QStringLiteral("dir"));
    const QCommandLineOption oldServer(QStringLiteral("old-server"),
                                       QStringLiteral("Play a server from before the invisible proof of work (image captcha)."));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Make one corporate action misbehave once, e.g. Corporate/SaveTerm:500-after-apply, "
                                                  "or every picture trickle in (pictures:trickle) or come as a gzip bomb (pictures:gzip-bomb)."),
                                   QStringLiteral("action:fault"));
    const QCommandLineOption generated(QStringLiteral("generated-articles"),
                                       QStringLiteral("News posts made up besides the sample's, each with its own pictures."),
                                       QStringLiteral("n"), QStringLiteral("0"));
    parser.addOptions({sample, port, state, oldServer, fault, generated});
    parser.process(application);

    QTextStream err(stderr);
    if (!parser.isSet(sample)) {
        err << "korvath-devserver: --sample-data DIR is required\n";
        return 2;
    }
    korvath::devserver::SampleApi api(parser.value(sample));
    api.setGeneratedArticles(parser.value(generated).toInt());
    QString error;
    if (!api.load(&error)) {
        err << "korvath-devserver: " << error << '\n';
        return 2;
    }
    api.setOldServer(parser.isSet(oldServer));
    for (const QString &shape : parser.values(fault)) {
        if (!api.armFault(shape, &error)) {
            err << "korvath-devserver: " << error << '\n';
            return 2;
        }
    }
    korvath::devserver::DevServer server;
    bool portOk = false;
    const uint wanted = parser.value(port).toUInt(&portOk);
    if (!portOk || wanted > 65535 || !server.start(quint16(wanted))) {
        err << "korvath-devserver: " << (portOk ? server.errorString() : QStringLiteral("bad port")) << '\n';
        return 1;
    }
    api.install(server);

    // Channel sync: its API and sockets on the same origin, and the Bot API host that the
    // client's relay reaches.
    korvath::devserver::DevBotApi bot;
    if (!bot.start(server.certificates())) {
        err << "korvath-devserver: the Bot API stand-in did not start\n";
        return 1;
    }
    korvath::devserver::DevSync sync(server, api.tokens(), bot.port());
    const auto channel = api.readSample(QStringLiteral("sync/channel.json"), &error);
    if (!channel) {
        err << "korvath-devserver: " << error << '\n';
        return 2;
    }
    sync.loadSample(korvath::devserver::expandSyncSample(channel->object()));

    // Short news, with its items, settings and targets.
    korvath::devserver::DevVantra vantra(server, api.tokens());
    const auto shortNews = api.readSample(QStringLiteral("vantra/items.json"), &error);
    if (!shortNews) {
        err << "korvath-devserver: " << error << '\n';
        return 2;
    }
    vantra.loadSample(shortNews->object());

    const QString stateDir = parser.isSet(state) ? parser.value(state) : QDir::currentPath();
    QDir().mkpath(stateDir);
    const QString caPath = QDir(stateDir).filePath(QStringLiteral("ca.pem"));
    // The port file appears last and whole: a reader that sees it may use both files.
    const QString portPath = QDir(stateDir).filePath(QStringLiteral("port"));
    QFile portFile(portPath + QStringLiteral(".tmp"));
    QFile telegramFile(QDir(stateDir).filePath(QStringLiteral("telegram")));
    if (!telegramFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || telegramFile.write(QByteArray::number(bot.port()) + '\n') < 0 || !telegramFile.flush()) {
        err << "korvath-devserver: cannot write into " << stateDir << '\n';
        return 1;
    }
    telegramFile.close();
    if (!server.writeCertificateAuthority(caPath) || !portFile.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || portFile.write(QByteArray::number(server.port()) + '\n') < 0 || !portFile.flush()) {
        err << "korvath-devserver: cannot write into " << stateDir << '\n';
        return 1;
    }
    portFile.close();
    QFile::remove(portPath);
    if (!QFile::rename(portFile.fileName(), portPath)) {
        err << "korvath-devserver: cannot write into " << stateDir << '\n';
        return 1;
    }

    QTextStream out(stdout);
    out << server.origin().toString() << '\n';
    out.flush();
    return application.exec();
}
