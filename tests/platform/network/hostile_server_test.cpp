// Network serial servers that misbehave, in process: endless data (before and after the Telnet
// negotiation), option floods, a subnegotiation without end, answers of the wrong length,
// options never answered, half commands, resets and a server that never reads. Whatever the
// server does, the port holds a bounded number of bytes, and it ends (or refuses to open) with
// a reason that names the server, within ten seconds of the clock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

#include "platform/clock.h"
#include "platform/network_port_transport.h"
#include "platform/telnet_com_port.h"
#include "support/clock_scale.h"

namespace kalvora::testing {
namespace {

using namespace kalvora::telnet;

QByteArray B(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes) out += char(b);
    return out;
}

// The server side of Telnet with COM port control, as far as the hostile modes need it: reads
// the client's stream, answers its offers and its COM port commands as a server would.
class ServerSession {
public:
    // Answers to what `in` holds. `wrongLengths`: every COM port answer carries one byte too many.
    QByteArray answer(const QByteArray& in, bool wrongLengths)
    {
        QByteArray out;
        for (char ch : in) {
            const auto c = uint8_t(ch);
            switch (state_) {
            case 0:
                if (c == kIac) state_ = 1;
                break;
            case 1:
                if (c == kSb) {
                    sub_.clear();
                    state_ = 3;
                } else if (c >= kWill && c <= kDont) {
                    verb_ = c;
                    state_ = 2;
                } else {
                    state_ = 0;
                }
                break;
            case 2:
                // The client's offers and requests are all taken, once.
                if (verb_ == kWill && !seen_.contains(QByteArray(1, char(c)) + 'w')) out += B({kIac, kDo, c});
                if (verb_ == kDo && !seen_.contains(QByteArray(1, char(c)) + 'd')) out += B({kIac, kWill, c});
                seen_ += QByteArray(1, char(c)) + (verb_ == kWill ? 'w' : verb_ == kDo ? 'd' : 'x');
                state_ = 0;
                break;
            case 3:
                if (c == kIac) state_ = 4;
                else sub_ += ch;
                break;
            case 4:
                if (c == kSe) {
                    if (sub_.size() >= 2 && uint8_t(sub_[0]) == kComPortOption) {
                        QByteArray value = sub_.mid(2);
                        if (wrongLengths) value += 'x';
                        out += B({kIac, kSb, kComPortOption, uint8_t(sub_[1]) + kServerOffset}) + value +
                               B({kIac, kSe});
                    }
                    state_ = 0;
                } else {
                    sub_ += ch;
                    state_ = 3;
                }
                break;
            }
        }
        return out;
    }

private:
    int state_ = 0;
    uint8_t verb_ = 0;
    QByteArray sub_;
    QByteArray seen_;
};

enum class Mode {
    EndlessData,             // a proper session, then data without end
    EndlessDataWhileNegotiating,  // data without end from the first byte, no negotiation
    OptionFlood,             // a proper session, then WILL/WONT BINARY pairs without end
    OptionFloodNeverReads,   // the same, reading nothing of the answers
    DoDontFlood,             // a proper session, then DO/DONT SGA pairs without end
    EndlessSubnegotiation,   // a proper session, then IAC SB 44 ... never ended
    WrongLengths,            // every COM port answer one byte too long
    UnansweredOptions,       // takes the connection, answers nothing
    HalfCommands,            // a proper session, then half a command and silence
    Reset,                   // a proper session, then a reset connection
    NeverReads,              // a proper session, then nothing of what the program sends is read
};

// One connection at a time; the hostile part starts once the client's line settings were
// answered (or at once for the modes that never negotiate).
class HostileServer : public QObject {
public:
    HostileServer(Mode mode, bool telnet) : mode_(mode), telnet_(telnet)
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        connect(&server_, &QTcpServer::newConnection, this, [this] { take(server_.nextPendingConnection()); });
        pump_.setInterval(0);
        connect(&pump_, &QTimer::timeout, this, [this] { push(); });
    }
    ~HostileServer() override
    {
        pump_.stop();
        if (peer_) peer_->abort();
    }
    quint16 port() const { return server_.serverPort(); }
    qint64 sent() const { return sent_; }

private:
    void take(QTcpSocket* peer)
    {
        peer_ = peer;
        // Reads no more than it handles: a server that stops reading lets the program's bytes pile up.
        peer_->setReadBufferSize(1);
        connect(peer_, &QTcpSocket::readyRead, this, [this] { read(); });
        if (!telnet_ || mode_ == Mode::EndlessDataWhileNegotiating) startHostility();
    }

    void read()
    {
        if (hostile_ && (mode_ == Mode::NeverReads || mode_ == Mode::OptionFloodNeverReads)) return;
        const QByteArray in = peer_->readAll();
        if (stopAnswering_) return;
        if (!telnet_ || mode_ == Mode::UnansweredOptions || mode_ == Mode::EndlessDataWhileNegotiating) return;
        const QByteArray out = session_.answer(in, mode_ == Mode::WrongLengths);
        if (!out.isEmpty()) peer_->write(out);
        // The flow control setting ends the client's line settings: the session is up.
        if (!hostile_ && out.contains(B({kIac, kSb, kComPortOption, kSetControl + kServerOffset})))
            QTimer::singleShot(0, this, [this] { startHostility(); });
    }

    void startHostility()
    {
        if (hostile_ || !peer_) return;
        hostile_ = true;
        switch (mode_) {
        case Mode::HalfCommands:
            // Half a subnegotiation, then silence: the client's questions go unanswered.
            peer_->write(B({'O', 'K', kIac, kSb, kComPortOption, 101, 0}));
            stopAnswering_ = true;
            break;
        case Mode::Reset:
            // Once the client has its answers: a reset, not a refusal of the open.
            peer_->flush();
            QTimer::singleShot(clock::scaled(1000), this, [this] {
                if (peer_) peer_->abort();
            });
            break;
        case Mode::NeverReads:
        case Mode::WrongLengths:
        case Mode::UnansweredOptions: break;
        case Mode::EndlessSubnegotiation:
            peer_->write(B({kIac, kSb, kComPortOption, 107}));
            pump_.start();
            break;
        default: pump_.start(); break;
        }
    }

    // Keeps the server's own queue short: the flood is what the client receives, not what
    // piles up here.
    void push()
    {
        if (!peer_ || peer_->state() != QAbstractSocket::ConnectedState) {
            pump_.stop();
            return;
        }
        if (peer_->bytesToWrite() > 256 * 1024) return;
        QByteArray chunk;
        switch (mode_) {
        case Mode::OptionFlood:
        case Mode::OptionFloodNeverReads:
            chunk = B({kIac, kWill, kBinary, kIac, kWont, kBinary}).repeated(2000);
            break;
        case Mode::DoDontFlood: chunk = B({kIac, kDo, kSuppressGoAhead, kIac, kDont, kSuppressGoAhead}).repeated(2000); break;
        default: chunk = QByteArray(64 * 1024, 'x'); break;
        }
        sent_ += peer_->write(chunk);
    }

    Mode mode_;
    bool telnet_;
    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    ServerSession session_;
    QTimer pump_;
    bool hostile_ = false;
    bool stopAnswering_ = false;
    qint64 sent_ = 0;
};

// Sleeps in the event loop until `done` holds or `nominalMs` of the clock have passed.
bool WaitFor(const std::function<bool()>& done, int nominalMs)
{
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, [&expired] { expired = true; });
    deadline.start(clock::scaled(nominalMs));
    while (!done() && !expired) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

struct Case {
    const char* name;
    Mode mode;
    bool telnet;
    bool opens;          // the open succeeds (the trouble shows afterwards)
    const char* reason;  // what the reason says after "the server at HOST:PORT "
};

TEST(HostileServer, EveryModeEndsBoundedWithTheServerNamed)
{
    ClockScale faster(0.1);
    const Case cases[] = {
        {"raw endless data", Mode::EndlessData, false, true, "sends more than a serial line at 57600 baud can carry"},
        {"telnet endless data", Mode::EndlessData, true, true, "sends more than a serial line at 57600 baud can carry"},
        {"data while negotiating", Mode::EndlessDataWhileNegotiating, true, false,
         "sends more than a serial line at 57600 baud can carry"},
        {"WILL/WONT flood", Mode::OptionFlood, true, true, "keeps changing the Telnet options"},
        {"WILL/WONT flood, never read", Mode::OptionFloodNeverReads, true, true, "keeps changing the Telnet options"},
        {"DO/DONT flood", Mode::DoDontFlood, true, true, "keeps changing the Telnet options"},
        {"subnegotiation without end", Mode::EndlessSubnegotiation, true, true, "sent a Telnet subnegotiation without end"},
        {"wrong lengths", Mode::WrongLengths, true, true, "answers the COM port control with malformed replies"},
        {"unanswered options", Mode::UnansweredOptions, true, false, "does not offer the COM port control"},
        {"half commands", Mode::HalfCommands, true, true, "stopped answering"},
        {"telnet reset", Mode::Reset, true, true, "closed the connection"},
        {"raw reset", Mode::Reset, false, true, "closed the connection"},
        {"raw, never reads", Mode::NeverReads, false, true, "does not take what is sent to it"},
        {"telnet, never reads", Mode::NeverReads, true, true, "does not take what is sent to it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostileServer server(c.mode, c.telnet);
        const QString at = "127.0.0.1:" + QString::number(server.port());
        NetworkPortTransport port(c.telnet ? NetworkPortAddress::Protocol::Rfc2217 : NetworkPortAddress::Protocol::Raw);
        QString reason;
        int failures = 0;
        QObject::connect(&port, &PortTransport::failed, [&](const QString& r) {
            reason = r;
            ++failures;
            port.close();  // as the serial port does with a failed transport
        });

        const bool opened = port.open((c.telnet ? "rfc2217://" : "socket://") + at, LineSettings{57600, Parity::None,
                                                                                                   FlowControl::RtsCts});
        ASSERT_EQ(opened, c.opens) << port.openErrorText().toStdString();
        if (opened) {
            // The program keeps writing its commands, as a link does, without reading.
            QTimer writer;
            QObject::connect(&writer, &QTimer::timeout, [&] {
                if (port.isOpen()) port.write(QByteArray(64 * 1024, 'c'), true);
            });
            if (c.mode == Mode::NeverReads) writer.start(0);
            EXPECT_TRUE(WaitFor([&] { return failures > 0; }, 10000)) << "no failure within 10 s";
            writer.stop();
        } else {
            reason = port.openErrorText();
            EXPECT_EQ(port.openError(), PortTransport::OpenError::Network);
        }
        EXPECT_TRUE(reason.startsWith("the server at " + at + " " + c.reason)) << reason.toStdString();
        EXPECT_LE(failures, 1);
        EXPECT_FALSE(port.isOpen());
        // Input, socket and output queue together: far below any memory trouble.
        EXPECT_LE(port.peakHeldBytes(), 1024 * 1024);
    }
}

// A flood of requests that change nothing costs nothing: no answers, no failure.
TEST(HostileServer, RepeatedRequestsThatChangeNothingAreNotAnswered)
{
    ComPortClient client;
    client.greeting();
    QByteArray data;
    EXPECT_EQ(client.receive(B({kIac, kDo, kComPortOption, kIac, kWill, kBinary, kIac, kDo, kBinary}), data),
              QByteArray());
    const QByteArray same = B({kIac, kDo, kComPortOption, kIac, kWill, kBinary, kIac, kWill, 1}).repeated(10000);
    const QByteArray replies = client.receive(same, data);
    EXPECT_EQ(replies, B({kIac, kDont, 1})) << "the refusal once, the rest changes nothing";
    EXPECT_EQ(client.fault(), ComPortClient::Fault::None);
    EXPECT_TRUE(data.isEmpty());

    // Real changes are answered, each once, until they are too many to be a negotiation.
    const QByteArray flip = B({kIac, kWont, kBinary, kIac, kWill, kBinary});
    EXPECT_EQ(client.receive(flip, data), B({kIac, kDont, kBinary, kIac, kDo, kBinary}));
    client.receive(flip.repeated(ComPortClient::kMaxNegotiationAnswers), data);
    EXPECT_EQ(client.fault(), ComPortClient::Fault::NegotiationFlood);
    EXPECT_TRUE(client.receive(flip, data).isEmpty()) << "nothing more is read";
}

}  // namespace
}  // namespace kalvora::testing
