#include "base/json_lots.h"
#include "base/erreurs.h"

namespace {

// Above the size from which the fast decoder takes a text.
constexpr size_t kTailleLot = 1024 * 1024;

} // namespace

namespace json {

ListeParLots::ListeParLots(size_t attendus) { m_elements.reserve(attendus); }

void ListeParLots::ajouter(std::string_view element)
{
    if (m_dansLot == 0)
        m_lot.reserve(kTailleLot + element.size() + 2);
    m_lot += m_dansLot == 0 ? '[' : ',';
    m_lot.append(element);
    ++m_dansLot;
    if (m_lot.size() >= kTailleLot)
        decoderLot();
}

void ListeParLots::decoderLot()
{
    if (m_dansLot == 0)
        return;
    m_lot += ']';
    // A text holding two values ("1,2") would shift every element after it.
    const auto illisible = [] { return ErreurDecodage(QStringLiteral("élément de liste illisible")); };
    if (m_bloc) {
        if (m_decodeur.decoder(m_lot, *m_bloc) != m_dansLot)
            throw illisible();
    } else {
        Json lot = decoder(m_lot);
        if (!lot.is_array() || lot.size() != m_dansLot)
            throw illisible();
        for (Json &e : lot.get_ref<Json::array_t &>())
            m_elements.push_back(std::move(e));
    }
    m_lot.clear();
    m_dansLot = 0;
}

Json::array_t ListeParLots::fin()
{
    decoderLot();
    return std::move(m_elements);
}

} // namespace json
