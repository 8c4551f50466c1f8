/*
 * Builds a tab widget with narrower caption padding that announces a switch together with the tab
 * that was left. The constructor's handler for currentChanged remembers the shown tab in
 * m_previous until the next switch, and Click is emitted from there.
 */
#include "core/controls/TabStrip.h"

#include "core/controls/Twips.h"

#include <QApplication>
#include <QProxyStyle>
#include <QTabBar>

namespace {

// The desktop style pads a tab's caption twice as wide as the design's tab
// strips did, so a row of tabs laid out for them would not fit.
class TabStripStyle final : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return 12;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

QStyle* tabStripStyle()
{
    static QStyle* style = nullptr;
    if (!style) {
        style = new TabStripStyle;
        // QWidget::setStyle does not take ownership, so the one style shared by the strips belongs
        // to the application object.
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

TabStrip::TabStrip(QWidget* parent, const QString& name) : QTabWidget(parent)
{
    setObjectName(name);
    tabBar()->setStyle(tabStripStyle());
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = m_previous;
        m_previous = index;
        // Going from tab 0 to tab 2 emits Click(0) while Tab() already gives 2; the first tab
        // added, or the last one removed, emits nothing.
        if (previous >= 0 && index >= 0 && previous != index)
            Q_EMIT Click(short(previous));
    });
}

void TabStrip::SetTab(int tab)
{
    if (tab >= 0 && tab < count())
        setCurrentIndex(tab);
}

QWidget* TabStrip::AddTab(const QString& caption)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("%1Page%2").arg(objectName()).arg(count()));
    const bool first = count() == 0;
    addTab(page, caption);
    if (first)
        m_previous = 0;
    return page;
}

void TabStrip::Move(int left, int top, int width, int height) { MoveTwips(*this, left, top, width, height); }
