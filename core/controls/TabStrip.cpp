#include "core/controls/TabStrip.h"

#include "core/controls/Twips.h"

TabStrip::TabStrip(QWidget* parent, const QString& name) : QTabWidget(parent)
{
    setObjectName(name);
    connect(this, &QTabWidget::currentChanged, this, [this](int index) {
        const int previous = m_previous;
        m_previous = index;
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
