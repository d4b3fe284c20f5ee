#pragma once

#include <QHash>
#include <QString>
#include <mutex>

// A registry of classes by name (or identifier text): filled by the modules'
// start-up steps, emptied by their end steps, read by any thread.
template <class TFactory> class TRORegistry
{
public:
    void Add(const QString& key, TFactory factory)
    {
        std::lock_guard lock(FLock);
        FItems.insert(key, std::move(factory));
    }
    void Remove(const QString& key)
    {
        std::lock_guard lock(FLock);
        FItems.remove(key);
    }
    // An empty factory when nothing is registered under the key.
    TFactory Find(const QString& key) const
    {
        std::lock_guard lock(FLock);
        return FItems.value(key);
    }

private:
    mutable std::mutex FLock;
    QHash<QString, TFactory> FItems;
};
