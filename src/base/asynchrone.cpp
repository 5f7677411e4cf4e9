#include "base/asynchrone.h"

namespace asynchrone {

Notifieur &enFond()
{
    static Notifieur n;
    return n;
}

void detail::debutFond()
{
    enFond().definir(enFond().valeur() + 1);
}

void detail::finFond()
{
    enFond().definir(enFond().valeur() - 1);
}

void auProchainTour(QObject *contexte, std::function<void()> quoi)
{
    detail::debutFond();
    // The count ends with the call, or with the call dropped (its context
    // deleted first): the guard goes with the functor either way.
    std::shared_ptr<void> garde(nullptr, [](void *) { detail::finFond(); });
    QTimer::singleShot(0, contexte, [garde = std::move(garde), quoi = std::move(quoi)]() { quoi(); });
}

QCoro::Task<> Chaine::prendre()
{
    if (!m_occupee) {
        m_occupee = true;
        co_return;
    }
    auto s = std::make_shared<Signal>();
    m_attente.push_back(s);
    co_await qCoro(s.get(), &Signal::fini);
    // rendre() handed the chain over to us: m_occupee stays true.
}

void Chaine::rendre()
{
    if (m_attente.empty()) {
        m_occupee = false;
        return;
    }
    auto s = m_attente.front();
    m_attente.pop_front();
    s->declencher();
}

} // namespace asynchrone
