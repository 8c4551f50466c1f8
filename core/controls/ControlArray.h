#pragma once
// A control array of the design (txtFields(0) .. txtFields(5)): controls kept
// by index, whose events reach one handler with the element's index first.
//
//     ControlArray<CoolBox> txtFields;
//     txtFields.Add(0, new CoolBox(this, "txtFields"));
//     txtFields.Connect(&CoolBox::KeyPress, this, &frmPrintStyle::txtFields_KeyPress);
//     void frmPrintStyle::txtFields_KeyPress(int Index, short& KeyAscii);
//
// Elements added before or after Connect are all connected.
#include "platform/AppError.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

template <class T>
class ControlArray {
public:
    // Adds (or replaces) element index; the array does not own it (its
    // parent window does).
    T* Add(int index, T* control)
    {
        m_items[index] = control;
        control->setProperty("Index", index);
        for (auto& connector : m_connectors)
            connector(index, control);
        return control;
    }
    bool Contains(int index) const { return m_items.contains(index) && m_items.value(index); }
    // Element index; an absent index is VB's error 340.
    T& operator[](int index) const { return *Item(index); }
    T* Item(int index) const
    {
        T* c = m_items.value(index);
        if (!c)
            RaiseError(340, QStringLiteral("Control array element '%1' doesn't exist").arg(index));
        return c;
    }
    int Count() const { return int(m_items.size()); }
    int LBound() const { return m_items.isEmpty() ? 0 : m_items.firstKey(); }
    int UBound() const { return m_items.isEmpty() ? -1 : m_items.lastKey(); }
    // The index of a control of the array, -1 when it is not one.
    int IndexOf(const QObject* control) const
    {
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            if (it.value() == control)
                return it.key();
        return -1;
    }
    QList<int> Indexes() const { return m_items.keys(); }
    // Removes the element from the array and deletes it (VB's Unload of an element).
    void Remove(int index)
    {
        T* c = m_items.take(index);
        delete c;
    }

    // Routes signal of every element, present and future, to handler with the
    // element's index as first argument. Reference arguments stay references,
    // so a handler's change reaches the control.
    template <class Ctl, class... SigArgs, class Recv, class... HandlerArgs>
    void Connect(void (Ctl::*signal)(SigArgs...), Recv* receiver, void (Recv::*handler)(int, HandlerArgs...))
    {
        auto connector = [signal, receiver, handler](int index, T* control) {
            QObject::connect(control, signal, receiver,
                             [receiver, handler, index](SigArgs... args) { (receiver->*handler)(index, args...); });
        };
        for (auto it = m_items.cbegin(); it != m_items.cend(); ++it)
            connector(it.key(), it.value());
        m_connectors.push_back(connector);
    }

    typename QMap<int, T*>::const_iterator begin() const { return m_items.cbegin(); }
    typename QMap<int, T*>::const_iterator end() const { return m_items.cend(); }

private:
    QMap<int, T*> m_items;
    std::vector<std::function<void(int, T*)>> m_connectors;
};
