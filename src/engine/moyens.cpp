/*
 * Decides whether an outflow goes, is questioned or is refused, and words the sentences around
 * that choice. decider makes the choice; rappelDepasse runs it again to know whether there is
 * anything to recall. noteConfirmee does not run it, so it is for an outflow already confirmed.
 */
#include "engine/moyens.h"

#include "base/bornes_textes.h"

#include <algorithm>

namespace moyens {

Decision decider(const Sortie &s)
{
    // Tested before the balance, so a repayment that must be refused is never offered for
    // confirmation. Repaying exactly what remains passes.
    if (s.resteDu && s.montant > *s.resteDu) {
        const QString qui = s.creancier.isEmpty() ? QString() : QStringLiteral(" à ") + s.creancier;
        if (!s.resteDu->estPositif())
            return {Issue::Refuser, QStringLiteral("Il ne reste rien à rembourser") + qui + QLatin1Char('.')};
        return {Issue::Refuser,
            QStringLiteral("Il ne reste que ") + s.resteDu->texte() + QStringLiteral(" à rembourser") + qui
                + QStringLiteral(" : le remboursement ne peut pas dépasser ce montant.")};
    }
    // With a balance already at -5, an outflow of 0 would exceed it; the positive test keeps that
    // from raising a question.
    if (s.solde && s.montant.estPositif() && s.montant > *s.solde)
        return {Issue::Demander,
            s.nom + QStringLiteral(" n'a que ") + s.solde->texte() + QStringLiteral(" pour une sortie de ")
                + s.montant.texte() + QStringLiteral(" : continuer quand même ?")};
    return {};
}

QString rappelDepasse(const Sortie &s)
{
    // Demander is returned only when solde holds a value, so it can be read below.
    if (decider(s).issue != Issue::Demander)
        return {};
    return s.nom + QStringLiteral(" n'a que ") + s.solde->texte() + QStringLiteral(" pour une sortie de ")
        + s.montant.texte() + QStringLiteral(" : sortie non confirmée. Corrige le montant, ou valide à nouveau.");
}

QString noteConfirmee(const QString &note, const Sortie &s)
{
    if (!s.solde)
        return note;
    const QString ajout = QStringLiteral("Sortie confirmée au-delà du solde : ") + s.nom + QStringLiteral(" avait ")
        + s.solde->texte() + QStringLiteral(", sortie de ") + s.montant.texte() + QLatin1Char('.');
    const QString propre = note.trimmed();
    if (propre.isEmpty())
        return ajout;
    // Within the bound of a note, which the server refuses beyond: the
    // person's words are cut, the figures kept whole.
    const QString separateur = QStringLiteral(" · ");
    const qsizetype place = bornes_textes::kBorneTexte - ajout.size() - separateur.size();
    if (propre.size() <= place)
        return propre + separateur + ajout;
    // One unit is kept for the ellipsis: with 10 places, 9 are text.
    QString debut = propre.left(std::max<qsizetype>(0, place - 1));
    // A cut between two surrogates would leave half a character.
    if (!debut.isEmpty() && debut.back().isHighSurrogate())
        debut.chop(1);
    return debut + QChar(0x2026) + separateur + ajout;
}

} // namespace moyens
