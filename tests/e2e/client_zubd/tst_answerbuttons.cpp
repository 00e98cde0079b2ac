// What zubd answers, drawn by the client's own renderer: every citation in an answer becomes
// a button that opens a note the user has, and a digest shows user text as text. Two real
// zubd processes: one with the offline processor, one whose chat backend is a fake
// OpenAI-compatible server answering in the shapes models like (tight lists, citations in
// emphasis, headings and links, identifiers it made up).

#include "tests/server/testnotes.h"
#include "tests/e2e/client_zubd/awaitreply.h"
#include "ui/workspace/views/ask/citations.h"
#include "tests/support/fakestores.h"
#include "tests/e2e/client_zubd/installedclient.h"
#include "ui/workspace/markdown/markdownrenderer.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/serviceapi.h"
#include "ui/service/tokenlogin.h"
#include "tests/e2e/client_zubd/zubdrunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// An OpenAI-compatible chat completion endpoint on loopback. Its answers cite the notes zubd
// sent with the question, laid out in `shape`; a digest request gets markers and task boxes.
class FakeChat : public QObject
{
public:
    // Listening on port 0 lets the system pick a free loopback port; base() reads it back, so it
    // is valid from construction on.
    FakeChat()
    {
        // One signal can stand for several connections, so the loop drains every pending one.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString base() const { return u"http://127.0.0.1:%1/v1"_s.arg(m_server.serverPort()); }
    QString shape;

private:
    // Reads one HTTP request per connection, answers it and closes. The buffer is shared with the
    // lambda so that bytes arriving in several chunks add up across readyRead calls.
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        // The socket deletes itself once the connection is closed from either side.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Until the blank line after the head has arrived, no header can be read, so it waits
            // for more.
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            static const QRegularExpression length(u"content-length:\\s*(\\d+)"_s,
                                                   QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch m = length.match(QString::fromLatin1(buffer->left(headEnd)));
            // With no Content-Length header the body counts as empty, so a request head alone is
            // answered.
            const qsizetype bodyLength = m.hasMatch() ? m.captured(1).toLongLong() : 0;
            // Waits for the whole body: a head ending at offset 120 with length 300 needs 424
            // bytes buffered (120, plus 4 for the blank line, plus 300).
            if (buffer->size() < headEnd + 4 + bodyLength)
                return;
            const QJsonObject message{{u"role"_s, u"assistant"_s},
                                      {u"content"_s, contentFor(buffer->mid(headEnd + 4, bodyLength))}};
            // The reply carries only choices[0].message, with role and content.
            const QByteArray reply
                = QJsonDocument(QJsonObject{{u"choices"_s, QJsonArray{QJsonObject{{u"message"_s, message}}}}})
                      .toJson(QJsonDocument::Compact);
            // Connection: close and the disconnect after writing give every request its own
            // connection.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                          + QByteArray::number(reply.size()) + "\r\n\r\n" + reply);
            socket->disconnectFromHost();
        });
    }

    // Takes messages[0] as the system prompt and messages[1] as the user's turn, and builds the
    // answer text from them.
    QString contentFor(const QByteArray &body) const
    {
        const QJsonArray messages = QJsonDocument::fromJson(body).object().value(u"messages"_s).toArray();
        const QString system = messages.at(0).toObject().value(u"content"_s).toString();
        const QString user = messages.at(1).toObject().value(u"content"_s).toString();
        // The digest request is told apart by a phrase in the system text; its answer puts a
        // citation in a heading and in a bold list item, and adds task boxes.
        if (system.contains(u"review of the user's day"_s))
            return u"## Your day [note:abc123]\n\n### Work\n\n- **Launch** [note:abc123] — logo chosen\n\n"
                   "### Open todos\n\n- [ ] Call Sam\n- [x] Book the room"_s;
        // "Notes: [...]\nEarlier conversation: ..."
        const qsizetype from = user.indexOf(u"Notes: "_s) + 7;
        // The notes lie as a JSON array between the two labels, and each element's id is cited
        // below; the 7 is the length of "Notes: ".
        const qsizetype to = user.indexOf(u"\nEarlier conversation: "_s);
        QStringList ids;
        for (const QJsonValue &note : QJsonDocument::fromJson(user.mid(from, to - from).toUtf8()).array())
            ids.append(note.toObject().value(u"id"_s).toString());
        // No notes sent means nothing to cite, which the unanswerable rows expect: no buttons.
        if (ids.isEmpty())
            return u"Your notes say nothing about that."_s;
        QString out;
        // Each shape puts real ids where a renderer could miss them: list items without blank
        // lines, emphasis, headings and link text.
        if (shape == u"tight list") {
            out = u"Here is what I found:\n"_s;
            for (const QString &id : ids)
                out += u"- A finding [note:%1]\n"_s.arg(id);
        } else if (shape == u"emphasis") {
            for (const QString &id : ids)
                out += u"*This is what you said [note:%1]*, and **it held [note:%1]**.\n\n"_s.arg(id);
        } else if (shape == u"heading") {
            for (const QString &id : ids)
                out += u"## From your note [note:%1]\n\nThe note says so.\n\n"_s.arg(id);
        } else if (shape == u"link") {
            for (const QString &id : ids)
                out += u"- [Read more [note:%1]](http://example.org/)\n"_s.arg(id);
        } else {
            // Any other shape, e.g. "made-up id", cites zzz999, an id zubd never sent, beside the
            // first real one.
            out = u"Something else entirely [note:zzz999]. And this [note:%1]."_s.arg(ids.front());
        }
        return out;
    }

    QTcpServer m_server;
};

// Colour, background and size for the buttons; the test reads only their href, not their style.
const Citations::ButtonStyle buttonStyle{u"#E8503A"_s, u"rgba(232,80,58,0.08)"_s, 13};

// The Ask view's drawing of an answer: citations standing directly in paragraph text become
// buttons, everything else is escaped.
QString renderedAnswer(const QString &markdown)
{
    Markdown::Hooks hooks;
    hooks.paragraphText = [](const QString &text) -> QString {
        return Citations::withButtons(text, {}, buttonStyle);
    };
    return Markdown::toRichText(markdown, {}, hooks);
}

QStringList buttonIds(const QString &html)
{
    // Finds buttons by their zub-note: link and lower-case letters and digits; an id with other
    // characters would be missed and fail the set comparison.
    static const QRegularExpression button(u"href=\"zub-note:([a-z0-9]+)\""_s);
    QStringList ids;
    for (auto it = button.globalMatch(html); it.hasNext();)
        ids.append(it.next().captured(1));
    return ids;
}

} // namespace

class AnswerButtonsTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyCitationIsAButtonToANote_data();
    void everyCitationIsAButtonToANote();
    void digestShowsUserTextAsText_data();
    void digestShowsUserTextAsText();

private:
    // Adds the sanitizer leak options from the test's environment when set, and logs the runner's
    // error and output when zubd does not start.
    bool startZubd(ZubdRunner &zubd, const QStringList &arguments, const QStringList &environment);
    void signUpWithTheTestNotes(Client &account, const QString &email);

    QTemporaryDir m_dir;
    FakeChat m_chat;
    ZubdRunner m_offlineZubd;
    ZubdRunner m_chatZubd;
    // One account on each zubd, holding the test notes.
    std::unique_ptr<Client> m_offline;
    std::unique_ptr<Client> m_viaChat;
};

bool AnswerButtonsTest::startZubd(ZubdRunner &zubd, const QStringList &arguments, const QStringList &environment)
{
    QStringList env = environment;
    if (const QString lsan = qEnvironmentVariable("ZUB_E2E_ZUBD_LSAN_OPTIONS"); !lsan.isEmpty())
        env.append(u"LSAN_OPTIONS="_s + lsan);
    const bool started = zubd.start(arguments, env);
    if (!started)
        qWarning() << zubd.error() << zubd.output();
    return started;
}

// Gives the account the shared test notes: sign-up, a token login, then one create and one patch
// per note. A failed check returns from this helper only, and the failure is still recorded for
// the test case.
void AnswerButtonsTest::signUpWithTheTestNotes(Client &account, const QString &email)
{
    const QString password = u"correct horse battery"_s;
    AWAIT(created, SignupOutcome, account.service.signup(u"Ada"_s, email, password, context, done));
    QCOMPARE(created->kind, SignupOutcome::Kind::Created);
    AWAIT(login, LoginResult, ::tokenLogin(account.api, account.tokens, email, password, context, done));
    QVERIFY2(login->ok, qPrintable(login->error));
    for (const zubdtest::TestNote &n : zubdtest::kTestNotes) {
        AWAIT(note, Fetched<NoteRecord>, account.service.createNote(context, done));
        QVERIFY(note->ok());
        NotePatch patch;
        // The test note's title and text are built from a pointer and a size, as UTF-8.
        patch.title = QString::fromUtf8(n.title.data(), qsizetype(n.title.size()));
        patch.raw = QString::fromUtf8(n.text.data(), qsizetype(n.text.size()));
        AWAIT(sent, Sent, account.service.patchNote(note->data->id, patch, context, done));
        QCOMPARE(sent->status, 200);
    }
}

void AnswerButtonsTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Each zubd gets its own database file in the temporary folder, so both accounts can use the
    // same address.
    QVERIFY(startZubd(m_offlineZubd,
                      {u"--database"_s, m_dir.filePath(u"offline.sqlite3"_s), u"--processor"_s, u"offline"_s}, {}));
    // The chat zubd is pointed at the fake endpoint; the key is passed through the environment,
    // and the fake server never checks it.
    QVERIFY(startZubd(m_chatZubd,
                      {u"--database"_s, m_dir.filePath(u"chat.sqlite3"_s), u"--processor"_s, u"openai"_s,
                       u"--chat-url"_s, m_chat.base(), u"--chat-model"_s, u"chat-model"_s},
                      {u"ZUBD_CHAT_API_KEY=chat-key"_s}));
    m_offline = std::make_unique<Client>(m_offlineZubd.baseUrl());
    m_viaChat = std::make_unique<Client>(m_chatZubd.baseUrl());
    signUpWithTheTestNotes(*m_offline, u"ada@example.org"_s);
    signUpWithTheTestNotes(*m_viaChat, u"ada@example.org"_s);
}

void AnswerButtonsTest::cleanupTestCase()
{
    m_offline.reset();
    m_viaChat.reset();
    // A clean exit also means no sanitizer report inside zubd.
    QVERIFY2(m_offlineZubd.stop(), qPrintable(QString::fromUtf8(m_offlineZubd.output())));
    QVERIFY2(m_chatZubd.stop(), qPrintable(QString::fromUtf8(m_chatZubd.output())));
}

void AnswerButtonsTest::everyCitationIsAButtonToANote_data()
{
    QTest::addColumn<bool>("viaChat");
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("answerable");
    // Offline rows come from the labelled questions; a question counts as answerable when some
    // note is listed as answering it.
    for (const zubdtest::LabelledQuestion &q : zubdtest::labelledQuestions()) {
        const QString question = QString::fromUtf8(q.question.data(), qsizetype(q.question.size()));
        const QByteArray name(q.name.data(), qsizetype(q.name.size()));
        QTest::newRow(QByteArray("offline " + name).constData())
            << false << QString() << question << !q.answeredBy.empty();
    }
    // Each answer shape is asked three questions; the unrelated one is expected to give no
    // buttons.
    const QStringList shapes{u"tight list"_s, u"emphasis"_s, u"heading"_s, u"link"_s, u"made-up id"_s};
    for (const QString &shape : shapes) {
        QTest::newRow(qPrintable(u"chat, %1, decide"_s.arg(shape)))
            << true << shape << u"What did we decide?"_s << true;
        QTest::newRow(qPrintable(u"chat, %1, car service"_s.arg(shape)))
            << true << shape << u"How much will the car service cost?"_s << true;
        QTest::newRow(qPrintable(u"chat, %1, unrelated"_s.arg(shape)))
            << true << shape << u"What about quantum chromodynamics?"_s << false;
    }
}

void AnswerButtonsTest::everyCitationIsAButtonToANote()
{
    QFETCH(bool, viaChat);
    QFETCH(QString, shape);
    QFETCH(QString, question);
    QFETCH(bool, answerable);

    Client &account = viaChat ? *m_viaChat : *m_offline;
    // The fake server reads the shape when the request arrives; offline rows set an empty shape
    // that nothing reads.
    m_chat.shape = shape;
    AWAIT(answer, Answer, account.service.ask(question, {}, std::nullopt, context, done));
    QVERIFY2(answer->ok(), qPrintable(answer->error));

    const QString html = renderedAnswer(answer->answer);
    // A leftover "[note:" in the HTML means a citation reached the page as plain text rather than
    // as a button.
    QVERIFY2(!html.contains(u"[note:"_s), qPrintable(u"an unconverted citation in:\n"_s + answer->answer));
    const QStringList buttons = buttonIds(html);
    const QStringList cited = Citations::citedIds(answer->answer);
    // Compared as sets, so order and repeats do not count: the emphasis shape cites each id twice.
    QCOMPARE(QSet<QString>(buttons.cbegin(), buttons.cend()), QSet<QString>(cited.cbegin(), cited.cend()));
    // Answerable rows need at least one button, the others none.
    QCOMPARE(!buttons.isEmpty(), answerable);
    // Each button must open a note of this account; a button for an id zubd never sent, such as
    // zzz999, would fail here.
    for (const QString &id : buttons) {
        AWAIT(note, Fetched<NoteRecord>, account.service.getNote(id, context, done));
        QVERIFY2(note->status == 200, qPrintable(u"the button opens no note: "_s + id));
    }
}

void AnswerButtonsTest::digestShowsUserTextAsText_data()
{
    QTest::addColumn<bool>("viaChat");
    QTest::newRow("offline") << false;
    QTest::newRow("chat") << true;
}

void AnswerButtonsTest::digestShowsUserTextAsText()
{
    QFETCH(bool, viaChat);
    Client &account = viaChat ? *m_viaChat : *m_offline;
    // Titles that Markdown or HTML would turn into a link, a heading, bold text or an image.
    const QStringList hostile{u"[link](http://x.org)"_s, u"# H1"_s, u"**b**"_s, u"<img src=x>"_s};
    for (const QString &title : hostile) {
        AWAIT(note, Fetched<NoteRecord>, account.service.createNote(context, done));
        QVERIFY(note->ok());
        NotePatch patch;
        patch.title = title;
        // The body cites abc123, the same id the fake digest cites, so a citation in user text
        // must not survive in the drawing either.
        patch.raw = u"Some words about "_s + title + u" [note:abc123]."_s;
        AWAIT(sent, Sent, account.service.patchNote(note->data->id, patch, context, done));
        QCOMPARE(sent->status, 200);
    }
    AWAIT(todo, Fetched<Todo>, account.service.createTodo(u"Pay the *rent*"_s, context, done));
    QVERIFY(todo->ok());

    AWAIT(digest, Digest, account.service.digest(context, done));
    QVERIFY2(digest->ok(), qPrintable(digest->error));
    // The home view draws the digest without citation buttons.
    const QString html = Markdown::toRichText(digest->digest);
    // None of these may appear: no citation marker, no task box, and none of the elements the
    // hostile titles or the fake digest could make.
    for (const QString &absent : {u"[note:"_s, u"[ ]"_s, u"[x]"_s, u"<a "_s, u"<h1"_s, u"<img"_s, u"<i>"_s})
        QVERIFY2(!html.contains(absent), qPrintable(absent + u" in:\n"_s + digest->digest));
    if (!viaChat) {
        for (const QString &title : hostile)
            QVERIFY2(html.contains(title.toHtmlEscaped()), qPrintable(title + u" not shown as text in:\n"_s + html));
        QVERIFY(html.contains(u"Pay the *rent*"_s));
    }
}

QTEST_GUILESS_MAIN(AnswerButtonsTest)
#include "tst_answerbuttons.moc"
