#pragma once
// The stored settings of a control, as a window definition gives them: read
// by name without regard to case, written only where they differ from the
// stored default.
#include <QVariant>
#include <QVariantMap>

struct PropertyBag {
    const QVariantMap& map;

    bool has(const char* name) const { return find(name) != map.cend(); }
    // The setting, or fallback (the stored default) when it is not given.
    QVariant get(const char* name, const QVariant& fallback) const
    {
        const auto it = find(name);
        return it == map.cend() ? fallback : it.value();
    }

private:
    QVariantMap::const_iterator find(const char* name) const
    {
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            if (it.key().compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return it;
        return map.cend();
    }
};

inline void PutProperty(QVariantMap& map, const char* name, const QVariant& value, const QVariant& storedDefault)
{
    if (value != storedDefault)
        map.insert(QLatin1String(name), value);
}
