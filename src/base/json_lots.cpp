#include "base/json_lots.h"
#include "base/erreurs.h"

namespace {

// Above the size from which the fast decoder takes a text.
constexpr size_t kTailleLot = 1024 * 1024;

} // namespace

namespace json {

void ListeParLots::ajouter(std::string_view element)
{
    // No lot's size reserved ahead: most lists are a few rows, and a
    // megabyte taken and given back for each of them costs more than the
    // lot's growth; the text keeps its room from one lot to the next.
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
    if (m_decodeur.decoder(m_lot, m_bloc) != m_dansLot)
        throw ErreurDecodage(QStringLiteral("élément de liste illisible"));
    m_lot.clear();
    m_dansLot = 0;
}

void ListeParLots::fin()
{
    decoderLot();
}

} // namespace json
