#include "base/asynchrone.h"

namespace asynchrone {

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
