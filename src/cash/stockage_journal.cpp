/*
 * Builds a journal's shared storage from a list of entries and reads it back by index. Redaction
 * writes the blocks once; afterwards journals, selections and views share them as const. An index
 * i always counts within the journal at hand, and place(i) turns it into a place in storage,
 * through the selection if there is one. A default journal has no storage and size 0, so the
 * indexed readers need i below size().
 */
#include "cash/stockage_journal.h"

namespace {

std::shared_ptr<const JournalComptable::Stockage> stockageDe(const Ecriture *debut, const Ecriture *fin)
{
    // Lines are counted first so that both arrays are reserved at their final size.
    qsizetype lignes = 0;
    for (const Ecriture *e = debut; e != fin; ++e)
        lignes += e->lignes.size();
    stockage_journal::Redaction r(fin - debut, lignes);
    for (const Ecriture *e = debut; e != fin; ++e) {
        // The order matters: commencer notes where the lines start, finId marks where the id ends
        // and the label begins, and finir measures the rest and stores the entry.
        stockage_journal::EntreeJournal x =
            r.commencer(e->date.toJulianDay(), r.devise(e->devise), r.journal(e->journal));
        r.ajouter(e->id);
        r.finId(x);
        r.ajouter(e->libelle);
        for (const LigneEcriture &l : e->lignes)
            r.ligne(r.compte(l.compte), l.debit, l.credit);
        r.finir(x);
    }
    return r.fin();
}

} // namespace

JournalComptable::JournalComptable() = default;

JournalComptable::JournalComptable(const QList<Ecriture> &ecritures)
    : m_s(stockageDe(ecritures.constData(), ecritures.constData() + ecritures.size()))
{}

JournalComptable::JournalComptable(std::initializer_list<Ecriture> ecritures)
    : m_s(stockageDe(ecritures.begin(), ecritures.end()))
{}

JournalComptable::JournalComptable(std::shared_ptr<const Stockage> s, std::shared_ptr<const Selection> sel)
    : m_s(std::move(s)), m_sel(std::move(sel))
{}

qsizetype JournalComptable::size() const
{
    return m_sel ? m_sel->places.size() : m_s ? m_s->entrees.size() : 0;
}

qsizetype JournalComptable::place(qsizetype i) const
{
    Q_ASSERT(i >= 0 && i < size());
    return m_sel ? qsizetype(m_sel->places[i]) : i;
}

Ecriture JournalComptable::operator[](qsizetype i) const
{
    // Builds a full copy, lines included; the field readers below avoid that cost.
    return m_s->copie(m_s->entrees[place(i)]);
}

JournalComptable::operator QList<Ecriture>() const
{
    QList<Ecriture> r;
    r.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        r.append((*this)[i]);
    return r;
}

QDate JournalComptable::date(qsizetype i) const
{
    return QDate::fromJulianDay(m_s->entrees[place(i)].jour);
}

const QString &JournalComptable::devise(qsizetype i) const
{
    // The reference points into the shared table, so it lasts only as long as the storage does.
    return m_s->devises.at(m_s->entrees[place(i)].devise);
}

const QString &JournalComptable::journal(qsizetype i) const
{
    return m_s->journaux.at(m_s->entrees[place(i)].journal);
}

QString JournalComptable::id(qsizetype i) const
{
    return m_s->id(m_s->entrees[place(i)]);
}

QString JournalComptable::libelle(qsizetype i) const
{
    return m_s->libelle(m_s->entrees[place(i)]);
}

qsizetype JournalComptable::nombreLignes(qsizetype i) const
{
    return qsizetype(m_s->entrees[place(i)].nombreLignes);
}

LigneEcriture JournalComptable::ligne(qsizetype i, qsizetype k) const
{
    const stockage_journal::EntreeJournal &e = m_s->entrees[place(i)];
    Q_ASSERT(k >= 0 && k < qsizetype(e.nombreLignes));
    return m_s->ligne(e, k);
}

EcritureVue JournalComptable::vue(qsizetype i) const
{
    EcritureVue v;
    // The view shares ownership and keeps the storage place, so it outlives this journal and needs
    // no selection.
    v.m_s = m_s;
    v.m_place = place(i);
    return v;
}

JournalComptable JournalComptable::selection(const std::function<bool(qsizetype)> &garder) const
{
    auto sel = std::make_shared<Selection>();
    // Room for all: the pages of those not kept are never written.
    sel->places.reserver(size());
    // garder receives the index in this journal, but the storage place is what is kept, so
    // selections can be chained: from places 2, 5, 7, keeping index 1 stores 5.
    for (qsizetype i = 0; i < size(); ++i)
        if (garder(i))
            sel->places.ajouter(quint32(place(i)));
    return JournalComptable(m_s, std::move(sel));
}

QDate EcritureVue::date() const
{
    return QDate::fromJulianDay(m_s->entrees[m_place].jour);
}

const QString &EcritureVue::devise() const
{
    return m_s->devises.at(m_s->entrees[m_place].devise);
}

const QString &EcritureVue::journal() const
{
    return m_s->journaux.at(m_s->entrees[m_place].journal);
}

QString EcritureVue::id() const
{
    return m_s->id(m_s->entrees[m_place]);
}

QString EcritureVue::libelle() const
{
    return m_s->libelle(m_s->entrees[m_place]);
}
