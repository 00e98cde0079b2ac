#pragma once

#include "noterowsmodel.h"
#include "searchrules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>
#include <vector>

class Navigation;
class NoteListModel;
class ViewContext;

// The Search view: the query, kept across views, and the notes that match it, recomputed
// on every change of the query and of the notes list. It sends nothing to the service.
class SearchController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("viewcontext.h")
    // Set once by the view: the controller takes its parts from it.
    Q_PROPERTY(ViewContext *context READ context WRITE setContext NOTIFY contextChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    // Null until the controller has its parts.
    Q_PROPERTY(NoteRowsModel *results READ results NOTIFY boundChanged)
    // A query is typed and nothing matches.
    Q_PROPERTY(bool showNoResults READ showNoResults NOTIFY showNoResultsChanged)
    Q_PROPERTY(QString noResultsText READ noResultsText NOTIFY queryChanged)

public:
    struct Dependencies
    {
        const NoteListModel &notes;
        Navigation &navigation;
    };

    explicit SearchController(QObject *parent = nullptr);
    ~SearchController() override;

    // Takes its parts; only the first call counts.
    void bind(const Dependencies &deps);
    [[nodiscard]] ViewContext *context() const { return m_context; }
    void setContext(ViewContext *context);

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] NoteRowsModel *results() const { return m_results.get(); }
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

    ViewContext *m_context = nullptr;
    std::optional<Dependencies> m_deps;
    QString m_query;
    std::vector<search::NoteKey> m_keys;
    std::unique_ptr<NoteRowsModel> m_results;
    bool m_showNoResults = false;
};
