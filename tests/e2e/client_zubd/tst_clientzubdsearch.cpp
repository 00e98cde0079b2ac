// The client's full-text search call against a real zubd on loopback: a word from the end
// of a long dictation, beyond the list preview the client holds, is found with a snippet
// around it, and only in the user's own notes.

#include "tests/e2e/client_zubd/awaitreply.h"
#include "tests/support/fakestores.h"
#include "tests/e2e/client_zubd/installedclient.h"
#include "ui/service/networkapiclient.h"
#include "ui/service/serviceapi.h"
#include "ui/service/tokenlogin.h"
#include "tests/e2e/client_zubd/zubdrunner.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The one password both accounts use; signUp passes it to signup and then to the token login.
const QString password = u"correct horse battery"_s;

// About 3,000 characters of dictation whose one rare word comes last.
QString longDictation()
{
    // The loop stops once the text reaches 2,960 characters, and the 38-character closing sentence
    // then brings it to at least 2,998. That is what the ≥ 2,990 check in the test relies on, and
    // it puts "zeppelin" only at the very end.
    QString text;
    const QString sentence = u"We went over the weekly plan again and agreed to keep the release on track. "_s;
    while (text.size() < 2'960)
        text += sentence;
    return text + u"Last of all, book the zeppelin hangar."_s;
}

// Succeeds only when signup reports Created and the token login that follows returns ok. An empty
// reply from either call, or any other signup kind, gives false.
bool signUp(Client &client, const QString &name, const QString &email)
{
    const auto signup = awaitReply<SignupOutcome>([&](const QObject *context, auto done) {
        client.service.signup(name, email, password, context, done);
    });
    if (!signup || signup->kind != SignupOutcome::Kind::Created)
        return false;
    const auto login = awaitReply<LoginResult>([&](const QObject *context, auto done) {
        ::tokenLogin(client.api, client.tokens, email, password, context, done);
    });
    return login && login->ok;
}

} // namespace

class ClientZubdSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QStringList environment;
        // LSAN_OPTIONS is passed to zubd only when the variable is set and non-empty; otherwise
        // the child gets no extra environment.
        if (const QString lsan = qEnvironmentVariable("ZUB_E2E_ZUBD_LSAN_OPTIONS"); !lsan.isEmpty())
            environment.append(u"LSAN_OPTIONS="_s + lsan);
        // The database lives in this test's temporary folder, so each run starts from an empty
        // store.
        const bool started = m_zubd.start(
            {u"--database"_s, m_dir.filePath(u"zubd.sqlite3"_s), u"--processor"_s, u"offline"_s}, environment);
        // On failure the message carries zubd's startup output and log, which is often the only
        // clue why it did not listen.
        QVERIFY2(started, qPrintable(m_zubd.error() + u'\n' + QString::fromUtf8(m_zubd.output())));
        m_client = std::make_unique<Client>(m_zubd.baseUrl());
        QVERIFY(signUp(*m_client, u"Ada"_s, u"ada@example.org"_s));
    }

    void cleanupTestCase()
    {
        m_client.reset();
        // Fails the run unless zubd exits by itself with status 0.
        QVERIFY2(m_zubd.stop(), qPrintable(m_zubd.error() + u'\n' + QString::fromUtf8(m_zubd.output())));
    }

    void wordAtTheEndOfALongDictationIsFound()
    {
        ServiceApi &service = m_client->service;
        // AWAIT names the reply "created" and supplies the context and done arguments that the
        // call inside it uses.
        AWAIT(created, Fetched<NoteRecord>, service.createNote(context, done));
        QVERIFY(created->ok());
        const QString id = created->data->id;
        NotePatch dictation;
        dictation.title = u"Weekly plan"_s;
        dictation.raw = longDictation();
        QVERIFY(dictation.raw->size() >= 2'990);
        AWAIT(saved, Sent, service.patchNote(id, dictation, context, done));
        QVERIFY(saved->ok());
        // A second, empty note, so the search has more than one note to choose from and must pick
        // the right one.
        AWAIT(other, Fetched<NoteRecord>, service.createNote(context, done));
        QVERIFY(other->ok());

        // The list's preview, all the client holds of an unopened note, lacks the word.
        AWAIT(listed, Fetched<QList<NoteRecord>>, service.listNotes(context, done));
        QVERIFY(listed->ok());
        // Every note in the list, both of them, must lack the word in its preview, so a hit can
        // only come from the full text.
        for (const NoteRecord &note : std::as_const(*listed->data))
            QVERIFY(!note.preview.contains(u"zeppelin"_s, Qt::CaseInsensitive));

        AWAIT(found, Fetched<QList<NoteSearchHit>>, service.searchNotes(u"zeppelin"_s, context, done));
        QCOMPARE(found->status, 200);
        QVERIFY(found->ok());
        // Exactly one hit: the empty note must not match.
        QCOMPARE(found->data->size(), 1);
        const NoteSearchHit &hit = found->data->first();
        QCOMPARE(hit.note.id, id);
        QCOMPARE(hit.note.title, u"Weekly plan"_s);
        QVERIFY2(hit.snippet.contains(u"zeppelin"_s, Qt::CaseInsensitive), qPrintable(hit.snippet));
        // A bound on the snippet shows it is an excerpt around the word, not the whole text of
        // about 3,000 characters.
        QVERIFY(hit.snippet.size() < 1'000);

        // A whitespace-only query is still a 200 reply, with an empty list rather than an error.
        AWAIT(blank, Fetched<QList<NoteSearchHit>>, service.searchNotes(u"  "_s, context, done));
        QCOMPARE(blank->status, 200);
        QVERIFY(blank->ok());
        QVERIFY(blank->data->isEmpty());

        // Another account finds nothing of it.
        Client second(m_zubd.baseUrl());
        QVERIFY(signUp(second, u"Bob"_s, u"bob@example.org"_s));
        AWAIT(foreign, Fetched<QList<NoteSearchHit>>, second.service.searchNotes(u"zeppelin"_s, context, done));
        QVERIFY(foreign->ok());
        // Bob's search for the same word returns nothing, since the note belongs to Ada.
        QVERIFY(foreign->data->isEmpty());
    }

private:
    QTemporaryDir m_dir;
    ZubdRunner m_zubd;
    std::unique_ptr<Client> m_client;
};

QTEST_GUILESS_MAIN(ClientZubdSearchTest)
#include "tst_clientzubdsearch.moc"
