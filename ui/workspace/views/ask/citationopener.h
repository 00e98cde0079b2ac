#pragma once

#include <QObject>
#include <QString>

class Clock;
class Navigation;
class ServiceApi;
class Workspace;

// What clicking a note citation of an answer does: the cited note opens in the home view.
// One the list does not hold (made elsewhere since the screen loaded, or gone) goes by the
// rule of every link to a note (Workspace::openNoteInHome): fetched first, it joins the
// list and opens when the service has it; otherwise the user stays where they are and is
// told.
class CitationOpener : public QObject
{
    Q_OBJECT

public:
    struct Dependencies
    {
        Workspace &workspace;
        Navigation &navigation;
        ServiceApi &service;
        Clock &clock;
    };

    explicit CitationOpener(const Dependencies &deps, QObject *parent = nullptr);

    void open(const QString &noteId);

    [[nodiscard]] static QString noteGoneNotice(); // "That note no longer exists"

private:
    Workspace &m_workspace;
};
