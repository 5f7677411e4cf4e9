#pragma once
// The journal's storage: the blocks a JournalComptable holds its entries in
// (cash/comptabilite.h), and what writes and reads them in place. The
// entries in one array, their lines in another, their ids and labels in one
// text, accounts, currencies and journal codes as places in tables of the
// few distinct ones, each array in a block mapped apart from the heap.
// Only the journal's own code goes through it: what it derives
// (comptabilite::ecrituresDu) and what it sums (the balances, the ledgers).

#include "cash/comptabilite.h"
#include "platform/memoire_vive.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace stockage_journal {

// An array of plain values in a block mapped apart, grown by doubling (the
// system moves the pages; nothing is copied).
template<typename T> class TableauMappe
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    qsizetype size() const { return m_n; }
    T *data() const { return static_cast<T *>(m_b.donnees()); }
    const T &operator[](qsizetype i) const { return data()[i]; }
    T &operator[](qsizetype i) { return data()[i]; }
    void reserver(qsizetype n)
    {
        if (size_t(n) * sizeof(T) > m_b.octets())
            m_b.agrandir(size_t(n) * sizeof(T));
    }
    // n more elements (zeros, or what a shortening left), their start.
    T *etendre(qsizetype n)
    {
        if (size_t(m_n + n) * sizeof(T) > m_b.octets())
            reserver(std::max<qsizetype>({m_n + n, 2 * m_n, 256}));
        T *p = data() + m_n;
        m_n += n;
        return p;
    }
    void ajouter(const T &v) { *etendre(1) = v; }

private:
    memoire_vive::Bloc m_b;
    qsizetype m_n = 0;
};

// One entry: its day, its texts (the id, then the label), its lines, its
// currency and journal as places in the tables, and its place when built
// (the order kept between entries of one day and journal).
struct EntreeJournal
{
    static constexpr quint32 kLarge = 0x80000000u;

    qint64 jour = 0; // QDate's Julian day; QDate's own for a date unread
    qint64 texte = 0; // in bytes
    // In characters; kLarge set: the texts are UTF-16, else Latin-1 (one
    // byte a character: the ids, and nearly every French label).
    quint32 longueurId = 0;
    quint32 longueurLibelle = 0;
    quint32 premiereLigne = 0;
    quint32 nombreLignes = 0;
    quint32 ordre = 0;
    quint16 devise = 0;
    quint16 journal = 0;

    bool large() const { return longueurId & kLarge; }
    qsizetype nId() const { return qsizetype(longueurId & ~kLarge); }
};

struct LigneJournal
{
    qint64 debit = 0;
    qint64 credit = 0;
    quint32 compte = 0; // place in the table of accounts
};

} // namespace stockage_journal

struct JournalComptable::Stockage
{
    stockage_journal::TableauMappe<stockage_journal::EntreeJournal> entrees;
    stockage_journal::TableauMappe<stockage_journal::LigneJournal> lignes;
    stockage_journal::TableauMappe<char> textes;
    // The distinct values met, each once (two equal texts are one account).
    QList<QString> comptes;
    QList<QString> devises;
    QList<QString> journaux;

    QString texte(const stockage_journal::EntreeJournal &e, qsizetype debut, qsizetype n) const
    {
        const char *p = textes.data() + e.texte;
        if (!e.large())
            return QString::fromLatin1(p + debut, n);
        return QString(reinterpret_cast<const QChar *>(p) + debut, n);
    }
    QString id(const stockage_journal::EntreeJournal &e) const { return texte(e, 0, e.nId()); }
    QString libelle(const stockage_journal::EntreeJournal &e) const
    {
        return texte(e, e.nId(), qsizetype(e.longueurLibelle));
    }
    const stockage_journal::LigneJournal *lignesDe(const stockage_journal::EntreeJournal &e) const
    {
        return lignes.data() + e.premiereLigne;
    }
    LigneEcriture ligne(const stockage_journal::EntreeJournal &e, qsizetype k) const
    {
        const stockage_journal::LigneJournal &l = lignesDe(e)[k];
        return {comptes.at(l.compte), l.debit, l.credit};
    }
    Ecriture copie(const stockage_journal::EntreeJournal &e) const
    {
        Ecriture r{id(e), QDate::fromJulianDay(e.jour), devises.at(e.devise), libelle(e), journaux.at(e.journal), {}};
        r.lignes.reserve(e.nombreLignes);
        for (quint32 k = 0; k < e.nombreLignes; ++k)
            r.lignes.append(ligne(e, k));
        return r;
    }
    // The place of a value in one of the tables, or -1.
    static qsizetype place(const QList<QString> &table, const QString &valeur)
    {
        for (qsizetype i = 0; i < table.size(); ++i)
            if (table.at(i) == valeur)
                return i;
        return -1;
    }
};

struct JournalComptable::Selection
{
    stockage_journal::TableauMappe<quint32> places;
};

namespace stockage_journal {

// Writes a journal: the entries in the order given, their texts and lines.
class Redaction
{
public:
    Redaction(qsizetype entrees, qsizetype lignes) : m_s(std::make_shared<JournalComptable::Stockage>())
    {
        m_s->entrees.reserver(entrees);
        m_s->lignes.reserver(lignes);
        // Ids of 36 characters and labels of about as many; pages not
        // written cost nothing, a growth moves the pages.
        m_s->textes.reserver(entrees * 96);
    }

    JournalComptable::Stockage &stockage() { return *m_s; }

    quint16 devise(const QString &d) { return quint16(placeDans(m_s->devises, d)); }
    quint16 journal(const QString &j) { return quint16(placeDans(m_s->journaux, j)); }
    quint32 compte(const QString &c)
    {
        const auto it = m_comptes.constFind(c);
        if (it != m_comptes.cend())
            return *it;
        const auto k = quint32(m_s->comptes.size());
        m_s->comptes.append(c);
        m_comptes.insert(c, k);
        return k;
    }

    // An entry begun: its texts and lines follow, then finir().
    EntreeJournal commencer(qint64 jour, quint16 devise, quint16 journal)
    {
        EntreeJournal e;
        e.jour = jour;
        e.devise = devise;
        e.journal = journal;
        e.premiereLigne = quint32(m_s->lignes.size());
        m_texte.clear();
        return e;
    }
    // The id written since commencer(): what follows is the label.
    void finId(EntreeJournal &e) const { e.longueurId = quint32(m_texte.size()); }
    void finir(EntreeJournal &e)
    {
        e.longueurLibelle = quint32(m_texte.size() - e.longueurId);
        e.nombreLignes = quint32(m_s->lignes.size() - e.premiereLigne);
        e.ordre = quint32(m_s->entrees.size());
        e.texte = m_s->textes.size();
        if (std::all_of(m_texte.begin(), m_texte.end(), [](char16_t c) { return c < 0x100; })) {
            char *p = m_s->textes.etendre(qsizetype(m_texte.size()));
            for (const char16_t c : m_texte)
                *p++ = char(c);
        } else {
            // At an even byte, so that the characters can be read in place.
            if (m_s->textes.size() % 2)
                m_s->textes.etendre(1);
            e.texte = m_s->textes.size();
            std::memcpy(m_s->textes.etendre(qsizetype(m_texte.size() * 2)), m_texte.data(), m_texte.size() * 2);
            e.longueurId |= EntreeJournal::kLarge;
        }
        m_s->entrees.ajouter(e);
    }
    void ligne(quint32 compte, qint64 debit, qint64 credit) { m_s->lignes.ajouter({debit, credit, compte}); }

    void ajouter(QStringView t) { m_texte.append(t.utf16(), size_t(t.size())); }
    // A text of UTF-8, read as QString::fromUtf8 reads it.
    void ajouterUtf8(std::string_view t)
    {
        if (std::all_of(t.begin(), t.end(), [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; })) {
            for (const char c : t)
                m_texte.push_back(char16_t(static_cast<unsigned char>(c)));
        } else {
            ajouter(QString::fromUtf8(t.data(), qsizetype(t.size())));
        }
    }
    // The label of an entry already written.
    void copierLibelle(const EntreeJournal &e) { ajouter(m_s->libelle(e)); }

    std::shared_ptr<JournalComptable::Stockage> fin() { return std::move(m_s); }

private:
    static qsizetype placeDans(QList<QString> &table, const QString &v)
    {
        const qsizetype i = JournalComptable::Stockage::place(table, v);
        if (i >= 0)
            return i;
        table.append(v);
        return table.size() - 1;
    }
    std::shared_ptr<JournalComptable::Stockage> m_s;
    QHash<QString, quint32> m_comptes;
    // The texts of the entry being written (its capacity kept from one entry
    // to the next).
    std::u16string m_texte;
};

// Each entry of j in order, with its place in the blocks: f(entree, i).
template<typename F> void parcourir(const JournalComptable &j, F &&f)
{
    const JournalComptable::Stockage *s = j.stockage();
    if (!s)
        return;
    const JournalComptable::Selection *sel = j.selectionnees();
    const qsizetype n = j.size();
    for (qsizetype i = 0; i < n; ++i)
        f(s->entrees[sel ? qsizetype(sel->places[i]) : i], i);
}

} // namespace stockage_journal
