#pragma once
// Waiting, in a coroutine, for an object's end: its finishing signal or its
// destruction. Both are delivered through the event loop, never from inside
// the signal or the destructor, so that when the waiting coroutine resumes a
// page deleted meanwhile is fully gone and its QPointer reads null.

#include <QObject>
#include <QVariant>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ui::detail {

class Attente : public QObject
{
    Q_OBJECT
public:
    std::optional<QVariant> valeur; // empty when the object died first
    void terminer(std::optional<QVariant> v)
    {
        if (m_fini)
            return;
        m_fini = true;
        valeur = std::move(v);
        emit fini();
    }
    bool estFini() const { return m_fini; }
signals:
    void fini();

private:
    bool m_fini = false;
};

// Waits for source's signal (whose first argument becomes the value) or for
// the source's destruction (no value).
template<typename Objet, typename... Args>
QCoro::Task<std::optional<QVariant>> attendreFin(Objet *source, void (Objet::*signal)(Args...))
{
    auto attente = std::make_unique<Attente>();
    Attente *a = attente.get();
    QObject::connect(
        source, signal, a,
        [a](Args... args) {
            if constexpr (sizeof...(Args) == 0)
                a->terminer(QVariant());
            else
                a->terminer(QVariant::fromValue(std::get<0>(std::make_tuple(args...))));
        },
        Qt::QueuedConnection);
    QObject::connect(
        source, &QObject::destroyed, a, [a] { a->terminer(std::nullopt); }, Qt::QueuedConnection);
    co_await qCoro(a, &Attente::fini);
    co_return attente->valeur;
}

} // namespace ui::detail
