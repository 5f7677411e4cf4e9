#pragma once
// A list decoded into a block of rows from the texts of its elements, given
// one after the other (an organisation's 200,000 stored movements), a lot of
// about a megabyte at a time as the texts come: never the whole list's text
// at once, nor the fast decoder's buffers for it (several times the text),
// and each lot decoded while it is still in the processor's cache. The
// elements come out in the order given, exactly as one decode of the whole
// list would give them.

#include "base/json.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace compact {
class Ecrivain;
}

namespace json {

// Decodes JSON list texts into a block of rows, one after the other, each
// element exactly as decoder() gives it, with the fast decoder's buffers
// kept from one text to the next.
class DecodeurBloc
{
public:
    DecodeurBloc();
    ~DecodeurBloc();
    // Appends liste's elements to bloc; gives how many (none for a value
    // that is not a list). Throws as decoder().
    std::optional<size_t> decoder(const std::string &liste, compact::Ecrivain &bloc);

private:
    struct Parseur;
    std::unique_ptr<Parseur> m_parseur;
};

class ListeParLots
{
public:
    // Each element is written into bloc as soon as its lot is decoded.
    explicit ListeParLots(compact::Ecrivain &bloc) : m_bloc(bloc) {}

    // The JSON text of the next element (copied: it may go once this returns).
    // Throws ErreurDecodage when a lot's texts are not JSON, or not exactly
    // one value each.
    void ajouter(std::string_view element);
    // The last lot decoded; throws as ajouter.
    void fin();

private:
    void decoderLot();

    std::string m_lot;
    size_t m_dansLot = 0;
    compact::Ecrivain &m_bloc;
    DecodeurBloc m_decodeur;
};

} // namespace json
