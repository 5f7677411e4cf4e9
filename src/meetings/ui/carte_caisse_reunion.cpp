/*
 * Compares counted cash with expected cash, with one block of widgets per cash box key. actualiser
 * drives it: it asks the model for the expected amounts, rebuilds the blocks when the keys differ
 * from those on screen, then refreshes amounts and verdicts. Typed counts and justifications go
 * into ReunionModele at once, so the fields can be destroyed and filled again from there. A
 * verdict combines the typed text, the stored expected amount, the refusal held by the field's
 * ChampLu and the m_calculable flag.
 */
#include "meetings/ui/carte_caisse_reunion.h"

#include "base/montant.h"
#include "base/theme.h"
#include "meetings/reunion_modele.h"
#include "meetings/ui/reunion_choix.h"
#include "platform/ui/champ_borne.h"
#include "platform/ui/champ_lu.h"
#include "platform/ui/style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using reunion_ui::noteReunion;
using reunion_ui::separateur;
using reunion_ui::teinte;

// Builds only the fixed part, title and note; the boxes come with the first actualiser that brings
// a key. The model is kept as a plain pointer and read by later calls, so it must outlive the
// card.
CarteCaisseReunion::CarteCaisseReunion(ReunionModele *m, QWidget *parent) : ui::Carte(parent), m_modele(m)
{
    setObjectName(QStringLiteral("carteCaisse"));
    definirSurlignee(true);
    m_l = new QVBoxLayout(this);
    m_l->setContentsMargins(16, 14, 16, 14);
    auto *t = new QLabel(QStringLiteral("Contrôle de caisse"), this);
    t->setProperty("role", QStringLiteral("titre"));
    m_l->addWidget(t);
    m_l->addWidget(
        noteReunion(QStringLiteral("Compte l'argent en main : Nuvra le compare à ce qui était attendu."), this));
    m_boites = new QWidget(this);
    m_lb = new QVBoxLayout(m_boites);
    m_lb->setContentsMargins(0, 0, 0, 0);
    m_l->addWidget(m_boites);
}

void CarteCaisseReunion::actualiser(const Json &encaisse, bool calculable)
{
    // Stored before any rebuild: reading a restored count can lead to verdict, which uses this
    // flag.
    m_calculable = calculable;
    const QList<QPair<QString, double>> attendus = m_modele->caissesAttendues(encaisse);
    QStringList cles;
    for (const auto &a : attendus)
        cles << a.first;
    // Order counts in this comparison, so the same keys in another order also rebuild. With equal
    // lists the widgets stay, and with them the focus and cursor of a count being typed.
    if (cles != m_cles)
        reconstruire(cles);
    for (const auto &[cle, attendu] : attendus) {
        Boite &b = m_parCle[cle];
        // The box keeps the expected amount as the model gave it; only the label below rounds it
        // to the currency's decimals.
        b.attendu = attendu;
        const QString dev = reunion::deviseCle(cle);
        const int dec = m_modele->decDe(dev);
        b.montant->setText(
            calculable ? Montant::texteDe(reunion::arrondi(attendu, dec), dev, dec) : QStringLiteral("non calculé"));
        // The text may be unchanged while the expected amount moved, so the verdict is worked out
        // again here as well as on typing.
        verdict(cle);
    }
}

QList<QLineEdit *> CarteCaisseReunion::champsCompte() const
{
    QList<QLineEdit *> l;
    for (const QString &c : m_cles)
        l << m_parCle.value(c).compte;
    return l;
}

// For each box in the order of m_cles, the count and then its justification. Justification fields
// that verdict has hidden are in the list too.
QList<QWidget *> CarteCaisseReunion::focusables() const
{
    QList<QWidget *> l;
    for (const QString &c : m_cles)
        l << m_parCle[c].compte << m_parCle[c].justification;
    return l;
}

void CarteCaisseReunion::reconstruire(const QStringList &cles)
{
    // The old content goes first: Qt refuses a second layout on a widget that still has one.
    // Clearing m_parCle then drops the pointers to the old fields.
    ui::vider(m_boites);
    m_lb = new QVBoxLayout(m_boites);
    m_lb->setContentsMargins(0, 0, 0, 0);
    m_parCle.clear();
    m_cles = cles;
    for (const QString &cle : cles) {
        const QString dev = reunion::deviseCle(cle);
        Boite b;
        m_lb->addWidget(separateur(m_boites));
        auto *nom = new QLabel(reunion::libCaisse(cle)
                + (dev == m_modele->reference ? QStringLiteral(" (monnaie principale)") : QString()),
            m_boites);
        nom->setFont(ui::police(1.0, QFont::DemiBold));
        m_lb->addWidget(nom);
        auto *rangee = new QHBoxLayout();
        rangee->addWidget(new QLabel(QStringLiteral("Montant attendu"), m_boites));
        rangee->addStretch(1);
        b.montant = new QLabel(m_boites);
        b.montant->setObjectName(QStringLiteral("attendu_") + cle);
        b.montant->setFont(ui::police(1.0, QFont::DemiBold));
        rangee->addWidget(b.montant);
        m_lb->addLayout(rangee);
        // sans borne : un montant compté, lu à l'enregistrement
        b.compte = new QLineEdit(m_boites);
        b.compte->setObjectName(QStringLiteral("compte_") + cle);
        // The main and solidarity parts of one currency each say which
        // cash they ask for.
        b.compte->setPlaceholderText(
            (rapports::estCaisseSolidarite(cle) ? QStringLiteral("Montant compté, solidarité (")
                                                : QStringLiteral("Montant compté ("))
            + dev + QLatin1Char(')'));
        b.compte->setAccessibleName(b.compte->placeholderText());
        // Brings back what was typed before a rebuild. setText does not emit textEdited, so the
        // handler below runs for the user's edits only and filling a field never writes to the
        // model.
        b.compte->setText(m_modele->textesCompte.value(cle));
        connect(b.compte, &QLineEdit::textEdited, this, [this, cle](const QString &t) {
            m_modele->textesCompte[cle] = t;
            verdict(cle);
        });
        m_lb->addWidget(b.compte);
        b.verdict = new QLabel(m_boites);
        b.verdict->setObjectName(QStringLiteral("verdict_") + cle);
        b.verdict->setWordWrap(true);
        m_lb->addWidget(b.verdict);
        b.justification = new QLineEdit(m_boites);
        b.justification->setObjectName(QStringLiteral("justification_") + cle);
        b.justification->setPlaceholderText(QStringLiteral("Justification de l'écart"));
        b.justification->setAccessibleName(b.justification->placeholderText());
        b.justification->setText(m_modele->textesJustification.value(cle));
        ui::bornerChamp(b.justification, "justification");
        connect(b.justification, &QLineEdit::textEdited, this,
            [this, cle](const QString &t) { m_modele->textesJustification[cle] = t; });
        m_lb->addWidget(b.justification);
        // The box must be in the hash before lireCompte, which looks its field up by key. Its
        // expected amount is still 0 here; actualiser sets it and calls verdict again after the
        // rebuild.
        m_parCle.insert(cle, b);
        lireCompte(cle);
    }
    // Stays set until structureVue is called: pointers obtained earlier from focusables or
    // champsCompte no longer match the fields.
    m_structureChangee = true;
}

void CarteCaisseReunion::lireCompte(const QString &cle)
{
    QLineEdit *champ = m_parCle.value(cle).compte;
    // Read when left or on Enter: a text that is no amount stays as typed,
    // framed, its sentence where the verdict goes.
    auto *lu = ui::lireChamp(champ, [this, cle](const QString &t) {
        const QString dev = reunion::deviseCle(cle);
        return reunion::lireMontant(t, dev, m_modele->decDe(dev)).refus;
    });
    // A refusal can come or go without an edit, when the field is left or Enter is pressed, so the
    // verdict line follows this signal as well as the typing.
    connect(lu, &ui::ChampLu::refusChange, this, [this, cle]() { verdict(cle); });
    connect(champ, &QLineEdit::returnPressed, lu, &ui::ChampLu::lire);
    // Built again (another box appeared): a refused text is framed at once.
    if (!champ->text().trimmed().isEmpty())
        lu->lire();
}

// Works out and shows one box's verdict from its current text. It only looks the key up and never
// adds one, so a key without a box is ignored.
void CarteCaisseReunion::verdict(const QString &cle)
{
    const auto it = m_parCle.find(cle);
    if (it == m_parCle.end())
        return;
    Boite &b = *it;
    const QString dev = reunion::deviseCle(cle);
    VerdictCaisse v = reunion::verdict(b.compte->text(), b.attendu, dev, m_modele->decDe(dev));
    const ui::ChampLu *lu = ui::ChampLu::de(b.compte);
    // The field's own refusal wins over the comparison. Next, if the expected cash is not
    // calculable, a comparison result is dropped, but a Refuse found in the text itself is kept,
    // since it does not depend on the expected amount.
    if (lu && !lu->refus().isEmpty()) {
        v.genre = VerdictCaisse::Refuse;
        v.texte = lu->refus();
    } else if (!m_calculable && v.genre != VerdictCaisse::Refuse) {
        // No gap against an expected cash that leaves a savings out.
        v = VerdictCaisse();
    }
    b.verdict->setVisible(v.genre != VerdictCaisse::Aucun);
    b.verdict->setText(v.texte);
    // A shortage and a refused text share the last colour; an exact count and a surplus have their
    // own.
    if (v.genre != VerdictCaisse::Aucun)
        teinte(b.verdict,
            v.genre == VerdictCaisse::Juste          ? theme::em()
                : v.genre == VerdictCaisse::Excedent ? theme::couleurAttention()
                                                     : theme::bord());
    // Only a surplus or a shortage asks for a justification. Hiding the field leaves its text in
    // place, so it is there again if the gap returns.
    const bool ecart = v.genre == VerdictCaisse::Excedent || v.genre == VerdictCaisse::Manque;
    // Not worked out: a justification typed stays in sight.
    b.justification->setVisible(ecart || (!m_calculable && !b.justification->text().isEmpty()));
}
