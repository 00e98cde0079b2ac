#include <QColor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <cmath>
#include <memory>

Q_IMPORT_QML_PLUGIN(Zub_CommonPlugin)

using namespace Qt::StringLiterals;

namespace {

// WCAG 2.1: running text, and the parts of a control (its edge, a glyph, the focus ring)
// that show what it is or what state it is in.
constexpr double textMinimum = 4.5;
constexpr double controlMinimum = 3.0;

// Every light ground text is drawn on: the cards, the window's gradient from top to bottom,
// the sign-in page and onboarding's gradient.
const QStringList lightGrounds
    = {u"surface"_s,          u"surfaceHover"_s,   u"surfaceSunken"_s, u"backgroundTop"_s,
       u"backgroundBottom"_s, u"authBackground"_s, u"onboardingTop"_s, u"onboardingBottom"_s};

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &c)
{
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` laid over the opaque `ground`, as the screen shows it.
QColor over(const QColor &top, const QColor &ground)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + ground.redF() * (1 - a)),
                            float(top.greenF() * a + ground.greenF() * (1 - a)),
                            float(top.blueF() * a + ground.blueF() * (1 - a)));
}

} // namespace

class ThemeContrast : public QObject
{
    Q_OBJECT

    QQmlEngine engine;
    std::unique_ptr<QObject> holder;
    QObject *theme = nullptr;

    QColor named(const QString &name) const
    {
        const QVariant value = theme->property(name.toLatin1().constData());
        if (!value.isValid())
            qFatal("the Theme has no colour %s", qPrintable(name));
        return value.value<QColor>();
    }

    // "a" or "a over b over c": the colours stacked from the last (opaque) one up.
    QColor resolve(const QString &spec) const
    {
        const QStringList layers = spec.split(u" over "_s);
        QColor result = named(layers.last());
        for (qsizetype i = layers.size() - 2; i >= 0; --i)
            result = over(named(layers.at(i)), result);
        return result;
    }

private slots:
    void initTestCase()
    {
        engine.addImportPath(u"qrc:/qt/qml"_s);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Zub.Common\nQtObject { readonly property QtObject theme: Theme }",
                          QUrl::fromLocalFile(u"/theme-holder.qml"_s));
        holder.reset(component.create());
        QVERIFY2(holder, qPrintable(component.errorString()));
        theme = holder->property("theme").value<QObject *>();
        QVERIFY(theme);
    }

    void pairs_data()
    {
        QTest::addColumn<QString>("foreground");
        QTest::addColumn<QString>("background");
        QTest::addColumn<double>("minimum");
        const auto row = [](const QString &fg, const QString &bg, double minimum) {
            QTest::addRow("%s on %s", qPrintable(fg), qPrintable(bg)) << fg << bg << minimum;
        };

        // Text of every weight of grey, links and the accent's words, and messages.
        for (const QString &text :
             {u"textPrimary"_s, u"textBody"_s, u"textStrong"_s, u"textFolder"_s, u"textSubtle"_s, u"textSecondary"_s,
              u"textDim"_s, u"textMuted"_s, u"textPlaceholder"_s, u"textFaint"_s, u"accent"_s, u"danger"_s}) {
            for (const QString &ground : lightGrounds)
                row(text, ground, textMinimum);
        }
        // A marked row or chip: the accent's words, and the grey of its second line, on its tint.
        for (const QString &ground : lightGrounds) {
            row(u"accent"_s, u"accentTint over "_s + ground, textMinimum);
            row(u"textStrong"_s, u"accentTint over "_s + ground, textMinimum);
            row(u"textStrong"_s, u"accentHaze over "_s + ground, textMinimum);
        }
        row(u"danger"_s, u"dangerWash"_s, textMinimum);
        // Light words on the dark and accent buttons and on the notice.
        row(u"textOnDark"_s, u"buttonDark"_s, textMinimum);
        row(u"textOnDark"_s, u"buttonDarkHover"_s, textMinimum);
        row(u"textOnDark"_s, u"accent"_s, textMinimum);
        row(u"textOnDark"_s, u"noticeGround over surface"_s, textMinimum);
        row(u"textOnDark"_s, u"noticeGround over backgroundBottom"_s, textMinimum);

        // The focus ring, a done mark and a field's edge.
        for (const QString &ground : lightGrounds) {
            row(u"focusRing"_s, ground, controlMinimum);
            row(u"success"_s, ground, controlMinimum);
        }
        for (const QString &ground : lightGrounds)
            row(u"fieldBorder"_s, ground, controlMinimum);
        // A check box's edge and a switch's track when off, and the switch's knob on it.
        for (const QString &ground : lightGrounds)
            row(u"controlEdge"_s, ground, controlMinimum);
        row(u"surface"_s, u"controlEdge"_s, controlMinimum);
        row(u"danger"_s, u"surface"_s, controlMinimum);
    }

    void pairs()
    {
        QFETCH(QString, foreground);
        QFETCH(QString, background);
        QFETCH(double, minimum);
        const QColor ground = resolve(background);
        const QColor ink = over(resolve(foreground), ground);
        const double ratio = contrast(ink, ground);
        QVERIFY2(ratio >= minimum,
                 qPrintable(u"%1 (%2) on %3 (%4): %5:1, at least %6:1 needed"_s.arg(
                     foreground, ink.name(), background, ground.name(), QString::number(ratio, 'f', 2),
                     QString::number(minimum))));
    }

    // The formula itself, on the pairs everyone knows.
    void ratioOfKnownPairs()
    {
        QCOMPARE(qRound(contrast(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(qRound(contrast(QColor(u"#777777"_s), Qt::white) * 100), 448);
        QCOMPARE(contrast(Qt::white, Qt::white), 1.0);
    }
};

QTEST_MAIN(ThemeContrast)
#include "tst_themecontrast.moc"
