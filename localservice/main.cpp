// kwantel-localservice: a stand-in for the Kwantel service on loopback, with
// synthetic demo data held in memory.
#include "router.h"
#include "state.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

#ifndef KWANTEL_LOCALSERVICE_DATA
// Turns the command line into options, loads the seed data, registers the routes and then serves
// requests from the event loop until the application quits. Each request goes from the server
// through the lambda to the router, which works on the one State object created here. Bad numbers
// end the program with code 2, and a failed load or listen with code 1, so the "listening" line
// appears only when the port is really open. The folder below is a fallback for builds that define
// none; being relative, it depends on the working directory.
#define KWANTEL_LOCALSERVICE_DATA "data"
#endif

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kwantel-localservice"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Local stand-in of the Kwantel service with demo data."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (default 8787)."),
                                        QStringLiteral("N"), QStringLiteral("8787"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder of the seed JSON files."),
                                        QStringLiteral("DIR"), QStringLiteral(KWANTEL_LOCALSERVICE_DATA));
    const QCommandLineOption delayOption(
        QStringLiteral("delay-ms"), QStringLiteral("How long a fresh upload is being read (default 1500)."),
        QStringLiteral("N"), QStringLiteral("1500"));
    // This default is a fixed text and is not derived from --port. Whoever picks another port and
    // wants the origin to follow must pass --origin too.
    const QCommandLineOption originOption(QStringLiteral("origin"),
                                          QStringLiteral("The only accepted Origin header (default "
                                                         "http://127.0.0.1:8787)."),
                                          QStringLiteral("URL"), QStringLiteral("http://127.0.0.1:8787"));
    const QCommandLineOption registrationOption(
        QStringLiteral("registration"),
        QStringLiteral("Answer registration: true (one road that also creates accounts)."));
    const QCommandLineOption quietOption(QStringLiteral("quiet"), QStringLiteral("No request log."));
    parser.addOptions({portOption, dataOption, delayOption, originOption, registrationOption, quietOption});
    // process() ends the program by itself on --help or an unknown option, so the code below only
    // sees a command line that parsed.
    parser.process(app);

    QTextStream err(stderr);
    bool portOk = false, delayOk = false;
    const uint port = parser.value(portOption).toUInt(&portOk);
    const int delay = parser.value(delayOption).toInt(&delayOk);
    // toUInt() already refuses a negative or non-numeric port. The upper bound is needed because
    // the later cast to quint16 would wrap: 65537 would become port 1.
    if (!portOk || port > 65535 || !delayOk || delay < 0) {
        err << "kwantel-localservice: --port and --delay-ms take whole numbers" << Qt::endl;
        return 2;
    }

    localservice::Options options;
    options.dataDir = parser.value(dataOption);
    options.origin = parser.value(originOption);
    options.readingDelayMs = delay;
    options.log = !parser.isSet(quietOption);
    localservice::State state(options);
    QString loadError;
    if (!state.load(&loadError)) {
        err << "kwantel-localservice: " << loadError << Qt::endl;
        return 1;
    }
    // Set after load(), so the switch is applied on top of whatever configuration the load left.
    // Without the switch the loaded value stays as it is.
    if (parser.isSet(registrationOption))
        state.config["registration"] = true;

    // The order of these objects matters: the router is built on state, and the server's lambda
    // keeps a reference to the router. Locals are destroyed in reverse, so the server goes first
    // and cannot call into a router that is gone.
    localservice::Router router(state);
    localservice::registerAllRoutes(router);
    httpkit::Server server(
        [&router](const httpkit::Request& r, httpkit::Server::Reply reply) { router.dispatch(r, reply); });
    const quint16 bound = server.listenLoopback(quint16(port));
    if (bound == 0) {
        err << "kwantel-localservice: cannot listen on 127.0.0.1:" << port << Qt::endl;
        return 1;
    }
    QTextStream out(stdout);
    // Prints the port actually bound, which differs from the requested one for --port 0. Qt::endl
    // flushes, so a process reading this output through a pipe gets the line at once.
    out << "listening on http://127.0.0.1:" << bound << "/pilot-api" << Qt::endl;
    return app.exec();
}
