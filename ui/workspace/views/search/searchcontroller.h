#pragma once

#include "ui/workspace/views/search/searchresultsmodel.h"
#include "ui/workspace/views/search/searchrules.h"
#include "ui/service/serviceapi.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

class Clock;
class Workspace;
class NoteListModel;
class ServiceApi;
class Timer;
class TimerFactory;
class ViewContext;

// The Search view: the query, kept across views, and the notes that match it, recomputed
// on every change of the query and of the notes list. When the service searches full
// texts, its further matches follow once the user pauses typing: one request at a time,
// only the latest query's reply is shown, and a service without the search (404) is not
// asked again while the screen lives.
class SearchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes its parts from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Null until the controller has its parts.
    Q_PROPERTY(SearchResultsModel *results READ results NOTIFY boundChanged)
    // A query is typed and nothing matches.
    Q_PROPERTY(bool showNoResults READ showNoResults NOTIFY showNoResultsChanged)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY queryChanged)

public:
    struct Dependencies
    {
        const NoteListModel &notes;
        // Opens the notes the view lists.
        Workspace &workspace;
        // Without them the view matches only what the client holds.
        ServiceApi *service = nullptr;
        TimerFactory *timers = nullptr;
        Clock *clock = nullptr;
    };

    // The pause in typing after which the service is asked.
    static constexpr int ServiceDelayMs = 250;

    explicit SearchController(QObject *parent = nullptr);
    ~SearchController() override;

    // Takes its parts; only the first call counts.
    void bind(const Dependencies &deps);
    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] SearchResultsModel *results() const { return m_results.get(); }
    // False once the service answered that it has no full-text search.
    [[nodiscard]] bool serviceSearches() const { return m_serviceSearches; }
    [[nodiscard]] bool showNoResults() const { return m_showNoResults; }
    [[nodiscard]] QString noResultsText() const { return search::noResultsText(m_query); }

    // A result row: the note, open in the home view.
    Q_INVOKABLE void openResult(const QString &noteId);

signals:
    void contextChanged();
    void boundChanged();
    void queryChanged();
    void showNoResultsChanged();

private:
    void notesChanged(const QModelIndex &first, const QModelIndex &last);
    void recompute();
    void askServiceWhenIdle();
    void askService(const QString &query);
    void serviceAnswered(const QString &query, const Fetched<QList<NoteSearchHit>> &reply);
    void showServiceRows();

    ViewContext *m_context = nullptr;
    std::optional<Dependencies> m_deps;
    QString m_query;
    std::vector<search::NoteKey> m_keys;
    std::unique_ptr<SearchResultsModel> m_results;
    bool m_showNoResults = false;

    std::unique_ptr<Timer> m_pause;
    bool m_serviceSearches = true;
    bool m_inFlight = false;
    bool m_askAgain = false; // the query changed while a request was out
    QString m_hitsQuery; // the query m_hits answer
    QList<SearchResultsModel::ServiceRow> m_hits;
};
