/*
 * Lets the user type an accounting entry by hand, line by line with debits and credits, then
 * queues it for recording. m_lignes holds what was typed and the row widgets are drawn from it.
 * Typing writes into m_lignes and refreshes the totals in place, while a change of template, side
 * or number of lines rebuilds the rows. Rows are known by their index, in their object names and
 * in their slots, so a change in the list has to be followed by a redraw. Saving goes through the
 * right, the form, the period and the queue in that order, and the page closes once the entry is
 * queued.
 */
#include "cash/ui/ecriture_manuelle_page.h"

#include "base/theme.h"
#include "cash/comptabilite.h"
#include "cash/comptabilite_vue.h"
#include "core/donnees_org.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "engine/credits.h"
#include "cash/reunion_periode.h"
#include "platform/ui/texte.h"
#include "pages/messages.h"
#include "pages/agir.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "team/equipe.h"

#include <QButtonGroup>
#include <QCompleter>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// "571 · Caisse (espèces)" for every number of the chart, by number.
QStringList comptesProposes(const PlanComptable &plan)
{
    QStringList l;
    // The separator is part of the format: a picked suggestion stays whole in the account field,
    // and the number is read back from what precedes it.
    for (const QString &n : plan.numeros())
        l << n + QStringLiteral(" · ") + plan.libelle(n);
    return l;
}

} // namespace

// The title can still read devise although it is moved below: the base class is initialised before
// the members.
EcritureManuellePage::EcritureManuellePage(Json org, QString devise, int decimales, PlanComptable plan, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Écriture en ") + devise, parent, 960), m_org(std::move(org)),
      m_devise(std::move(devise)), m_decimales(decimales), m_plan(std::move(plan)), m_date(credits::aujourdhui())
{
    setObjectName(QStringLiteral("EcritureManuellePage"));
    QWidget *c = contenu();

    construireModeles(c);

    auto *champs = new QVBoxLayout();
    m_libelle = ui::ajouterChampEtiquete(champs, QStringLiteral("Libellé"), c);
    m_libelle->setObjectName(QStringLiteral("libelle"));
    ui::bornerChamp(m_libelle, "libelle");
    m_piece = ui::ajouterChampEtiquete(
        champs, QStringLiteral("Pièce justificative (n° de facture, de relevé…) — facultatif"), c);
    m_piece->setObjectName(QStringLiteral("piece"));
    ui::bornerChamp(m_piece, bornes_textes::kBorneNom);
    corps()->addLayout(champs);

    // Created without text: definirDate writes the caption, here at the end of the constructor and
    // again after each choice.
    m_boutonDate = new ui::BoutonTexte(QString(), c, QStringLiteral("calendar_month"));
    m_boutonDate->setObjectName(QStringLiteral("date"));
    connect(m_boutonDate, &QPushButton::clicked, this, [this]() { choisirDateSaisie(); });
    corps()->addWidget(m_boutonDate, 0, Qt::AlignLeft);

    // This container stays for the life of the page; dessinerLignes replaces what is inside it.
    m_zoneLignes = new QWidget(c);
    m_zoneLignes->setObjectName(QStringLiteral("lignes"));
    corps()->addWidget(m_zoneLignes);

    auto *actions = new QHBoxLayout();
    m_ajouter = new ui::BoutonTexte(QStringLiteral("Ligne"), c, QStringLiteral("add"));
    m_ajouter->setObjectName(QStringLiteral("ajouterLigne"));
    connect(m_ajouter, &QPushButton::clicked, this, [this]() { ajouterLigne(); });
    m_equilibrer = new ui::BoutonTexte(QStringLiteral("Équilibrer"), c, QStringLiteral("balance"));
    m_equilibrer->setObjectName(QStringLiteral("equilibrer"));
    connect(m_equilibrer, &QPushButton::clicked, this, [this]() { equilibrer(); });
    actions->addWidget(m_ajouter);
    actions->addWidget(m_equilibrer);
    actions->addStretch(1);
    corps()->addLayout(actions);

    m_totaux = new QLabel(c);
    m_totaux->setObjectName(QStringLiteral("totaux"));
    m_totaux->setWordWrap(true);
    m_totaux->setMargin(12);
    corps()->addWidget(m_totaux);
    m_noteTresorerie = ui::texte(ui::Role::Note, QString(), c, theme::couleurAttention());
    m_noteTresorerie->setObjectName(QStringLiteral("noteTresorerie"));
    m_noteTresorerie->setWordWrap(true);
    m_noteTresorerie->hide();
    corps()->addWidget(m_noteTresorerie);

    m_enregistrer = new ui::BoutonPlein(QStringLiteral("Enregistrer l'écriture"), c);
    m_enregistrer->setObjectName(QStringLiteral("enregistrer"));
    connect(m_enregistrer, &QPushButton::clicked, this, [this]() { enregistrer(); });
    corps()->addWidget(m_enregistrer);
    corps()->addStretch(1);

    // Return is the main key and Enter the keypad's; Qt tells them apart, so each needs its own
    // shortcut.
    for (const QKeySequence &k : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        auto *s = new QShortcut(k, this);
        // Works while the focus is on the page or in one of its fields, not from elsewhere in the
        // window.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this]() { enregistrer(); });
    }
    // These calls come last because they write to the widgets built above: appliquer reaches the
    // label, the chips, the help, the rows, the totals and the treasury note.
    definirDate(m_date);
    appliquer(QStringLiteral("libre"));
    // Taken after the default template is applied, so that its label and lines don't count as
    // something the user typed.
    m_depart = brouillon();
    // What is typed at once goes to the label, the first thing to fill.
    definirFocusInitial(m_libelle);
}

void EcritureManuellePage::construireModeles(QWidget *c)
{
    m_puces = new QWidget(c);
    m_puces->setObjectName(QStringLiteral("modeles"));
    auto *flux = new ui::Flux(m_puces, 6);
    flux->setContentsMargins(0, 0, 0, 0);
    // A button group is exclusive by default: checking one chip releases the one before.
    auto *groupe = new QButtonGroup(m_puces);
    for (const ecriture_manuelle::Modele &m : ecriture_manuelle::modeles()) {
        auto *p = new ui::Puce(m.puce, ui::Puce::Choix, m_puces);
        p->setObjectName(QStringLiteral("modele_") + m.cle);
        p->setFont(ui::police(0.92));
        p->setCheckable(true);
        groupe->addButton(p);
        // Copied for the slot, which runs long after the loop and its reference m are gone.
        const QString cle = m.cle;
        connect(p, &QPushButton::clicked, this, [this, cle]() { appliquer(cle); });
        flux->addWidget(p);
    }
    corps()->addWidget(m_puces);
    m_aide = ui::texte(ui::Role::PetiteNote, QString(), c);
    m_aide->setObjectName(QStringLiteral("aide"));
    corps()->addWidget(m_aide);
}

// Label and document number are read from their fields at the time of the call; the lines and the
// date come from the members, which the slots keep up to date.
ecriture_manuelle::Brouillon EcritureManuellePage::brouillon() const
{
    return {
        .modele = m_modele, .libelle = m_libelle->text(), .piece = m_piece->text(), .lignes = m_lignes, .date = m_date};
}

// Compares with the draft kept at opening, so text typed and then erased leaves nothing to lose.
// It is false from the moment the entry goes to the queue, and depends on the draft again if the
// queue refuses it.
bool EcritureManuellePage::saisieEnCours() const
{
    return !m_enregistrement && brouillon() != m_depart;
}

// Replaces the label and all the lines, including what was already typed in them; the document
// number and the date are kept.
void EcritureManuellePage::appliquer(const QString &modele)
{
    m_modele = modele;
    for (const ecriture_manuelle::Modele &m : ecriture_manuelle::modeles()) {
        if (m.cle == modele)
            m_libelle->setText(m.libelle);
        // setChecked does not emit clicked, so setting the chips here does not come back into
        // appliquer.
        if (auto *p = m_puces->findChild<ui::Puce *>(QStringLiteral("modele_") + m.cle))
            p->setChecked(m.cle == modele);
    }
    const QString aide = ecriture_manuelle::aide(modele);
    m_aide->setText(aide);
    m_aide->setVisible(!aide.isEmpty());
    m_lignes = ecriture_manuelle::lignesModele(modele, m_plan);
    dessinerLignes();
}

// The limit is tested here as well as by the button's state, which actualiserTotaux sets from the
// same constant.
void EcritureManuellePage::ajouterLigne()
{
    if (m_lignes.size() >= ecriture_manuelle::kLignesMax)
        return;
    m_lignes << ecriture_manuelle::nouvelleLigne(m_lignes, m_decimales);
    dessinerLignes();
}

void EcritureManuellePage::equilibrer()
{
    if (const auto l = ecriture_manuelle::ligneEquilibre(m_lignes, m_decimales, m_modele, m_plan)) {
        m_lignes << *l;
        // The redraw has to come before demanderCompte, which looks the new field up by name. With
        // two lines before, the added one has index 2 and its field is "compte_2".
        dessinerLignes();
        // A balancing line without an account asks for one at once: the
        // keyboard goes to its account field with the chart open, instead
        // of a refusal naming an empty account at the save.
        if (l->compte.trimmed().isEmpty())
            demanderCompte(int(m_lignes.size()) - 1);
    }
}

// Does nothing if the row isn't drawn. The empty prefix opens the whole chart, even when the field
// already holds text that would filter it.
void EcritureManuellePage::demanderCompte(int ligne)
{
    auto *compte = m_zoneLignes->findChild<QLineEdit *>(QStringLiteral("compte_%1").arg(ligne));
    if (!compte)
        return;
    compte->setFocus(Qt::OtherFocusReason);
    if (QCompleter *c = compte->completer()) {
        c->setCompletionPrefix(QString());
        c->complete();
    }
}

void EcritureManuellePage::retirer(int ligne)
{
    if (m_lignes.size() <= 2 || ligne < 0 || ligne >= m_lignes.size())
        return;
    m_lignes.removeAt(ligne);
    dessinerLignes();
}

// The amount stays as typed and changes side; the redraw updates the D/C button and the field's
// placeholder.
void EcritureManuellePage::basculer(int ligne)
{
    if (ligne < 0 || ligne >= m_lignes.size())
        return;
    m_lignes[ligne].debit = !m_lignes[ligne].debit;
    dessinerLignes();
}

void EcritureManuellePage::definirDate(const QDate &date)
{
    m_date = date;
    m_boutonDate->setText(QStringLiteral("Date : ") + credits::dateFr(credits::jour(date)));
}

QCoro::Task<> EcritureManuellePage::choisirDateSaisie()
{
    // The page may be destroyed while the picker is open; without this pointer, the code after the
    // wait would use a dead object.
    QPointer<EcritureManuellePage> garde(this);
    // The choice runs from 1 January 2015 to today, so an entry can't be dated in the future here.
    // Without a chosen date, the current one stays.
    auto choix =
        ui::choisirDate(this, QStringLiteral("Date de l'écriture"), QDate(2015, 1, 1), credits::aujourdhui(), m_date);
    const std::optional<QDate> d = co_await std::move(choix);
    if (garde && d)
        definirDate(*d);
}

// Rebuilds every row from m_lignes, which must therefore be up to date before the call.
void EcritureManuellePage::dessinerLignes()
{
    ui::vider(m_zoneLignes);
    // These point to labels of the rows just removed, and actualiserTotaux would write to them.
    m_libellesComptes.clear();
    m_grille = new QGridLayout(m_zoneLignes);
    m_grille->setContentsMargins(0, 0, 0, 0);
    m_grille->setHorizontalSpacing(8);
    m_grille->setVerticalSpacing(2);
    m_grille->setColumnStretch(0, 2);
    m_grille->setColumnStretch(1, 2);
    const QStringList proposes = comptesProposes(m_plan);
    // Start of the keyboard chain: each row links itself after the previous widget and returns its
    // own last one.
    QWidget *precedent = m_piece;
    for (int i = 0; i < m_lignes.size(); ++i)
        precedent = dessinerLigne(i, proposes, precedent);
    // Widgets created under a visible parent start hidden. Showing them now lets demanderCompte
    // give the focus to a field right after the redraw.
    m_zoneLignes->show();
    for (QWidget *w : m_zoneLignes->findChildren<QWidget *>())
        w->show();
    // Also fills the account names under the rows, which are created empty.
    actualiserTotaux();
}

QLineEdit *EcritureManuellePage::champCompte(int i, const QStringList &proposes, QHBoxLayout *rangee)
{
    // sans borne : un numéro du plan comptable, choisi dans la liste
    auto *compte = new QLineEdit(m_lignes[i].compte, m_zoneLignes);
    compte->setObjectName(QStringLiteral("compte_%1").arg(i));
    compte->setPlaceholderText(QStringLiteral("Compte"));
    compte->setAccessibleName(QStringLiteral("Compte"));
    // The chart, filtered by digits or words as they are typed. A
    // suggestion picked stays whole in the field ("658 · Dépenses de
    // fonctionnement"), as the completer leaves it whichever way it was
    // picked: the entry reads the number before " · ".
    auto *completeur = new QCompleter(proposes, compte);
    completeur->setFilterMode(Qt::MatchContains);
    completeur->setCaseSensitivity(Qt::CaseInsensitive);
    compte->setCompleter(completeur);
    auto *liste = new QToolButton(m_zoneLignes);
    liste->setObjectName(QStringLiteral("choisirCompte_%1").arg(i));
    liste->setIcon(ui::icone(QStringLiteral("list"), theme::em(), 20));
    liste->setToolTip(QStringLiteral("Choisir un compte"));
    // Kept out of the focus chain, so Tab goes from the account straight to its amount.
    liste->setFocusPolicy(Qt::NoFocus);
    // With compte as context, the connection ends with the field, and the completer, its child,
    // goes with it.
    connect(liste, &QToolButton::clicked, compte, [compte, completeur]() {
        compte->setFocus();
        completeur->setCompletionPrefix(QString());
        completeur->complete();
    });
    rangee->addWidget(compte, 1);
    rangee->addWidget(liste);
    return compte;
}

QWidget *EcritureManuellePage::dessinerLigne(int i, const QStringList &proposes, QWidget *precedent)
{
    const ecriture_manuelle::_LigneSaisie &l = m_lignes[i];
    auto *rangee = new QHBoxLayout();
    QLineEdit *compte = champCompte(i, proposes, rangee);
    auto *libelle = ui::texte(ui::Role::PetiteNote, QString(), m_zoneLignes);
    libelle->setObjectName(QStringLiteral("libelleCompte_%1").arg(i));
    m_libellesComptes << libelle;
    // sans borne : un montant, lu à l'enregistrement
    auto *montant = new QLineEdit(l.montant, m_zoneLignes);
    montant->setObjectName(QStringLiteral("montant_%1").arg(i));
    montant->setPlaceholderText(l.debit ? QStringLiteral("Débit") : QStringLiteral("Crédit"));
    montant->setAccessibleName(montant->placeholderText());
    montant->setAlignment(Qt::AlignRight);
    auto *cote = new QToolButton(m_zoneLignes);
    cote->setObjectName(QStringLiteral("cote_%1").arg(i));
    cote->setText(l.debit ? QStringLiteral("D") : QStringLiteral("C"));
    cote->setFont(ui::police(1.0, QFont::Bold));
    cote->setToolTip(QStringLiteral("Débit / crédit"));
    connect(cote, &QToolButton::clicked, this, [this, i]() { basculer(i); });
    connect(compte, &QLineEdit::textEdited, this, [this, i](const QString &t) {
        m_lignes[i].compte = t;
        actualiserTotaux();
    });
    // textChanged also covers text set by the completer when a suggestion is picked, which
    // textEdited does not report.
    connect(compte, &QLineEdit::textChanged, this, [this, i](const QString &t) {
        m_lignes[i].compte = t;
        actualiserTotaux();
    });
    // The amount is kept as raw text, so an unfinished number survives a redraw exactly as typed.
    connect(montant, &QLineEdit::textChanged, this, [this, i](const QString &t) {
        m_lignes[i].montant = t;
        actualiserTotaux();
    });
    // Enter moves on, as Tab does.
    connect(compte, &QLineEdit::returnPressed, montant, [montant]() { montant->setFocus(); });
    // On the last row no next field is found and the focus stays where it is.
    connect(montant, &QLineEdit::returnPressed, this, [this, i]() {
        if (auto *suivant = m_zoneLignes->findChild<QLineEdit *>(QStringLiteral("compte_%1").arg(i + 1)))
            suivant->setFocus();
    });
    m_grille->addLayout(rangee, 2 * i, 0);
    m_grille->addWidget(montant, 2 * i, 1);
    m_grille->addWidget(cote, 2 * i, 2);
    // Offered from three lines up, the same limit as in retirer.
    if (m_lignes.size() > 2) {
        auto *retirerBouton = new QToolButton(m_zoneLignes);
        retirerBouton->setObjectName(QStringLiteral("retirer_%1").arg(i));
        retirerBouton->setIcon(ui::icone(QStringLiteral("close"), theme::gris(), 18));
        retirerBouton->setToolTip(QStringLiteral("Retirer"));
        retirerBouton->setFocusPolicy(Qt::NoFocus);
        connect(retirerBouton, &QToolButton::clicked, this, [this, i]() { retirer(i); });
        m_grille->addWidget(retirerBouton, 2 * i, 3);
    }
    m_grille->addWidget(libelle, 2 * i + 1, 0, 1, 2);
    setTabOrder(precedent, compte);
    setTabOrder(compte, montant);
    setTabOrder(montant, cote);
    return cote;
}

// Runs at each keystroke, so it changes existing widgets without rebuilding the rows, which would
// take the cursor out of the field being typed in.
void EcritureManuellePage::actualiserTotaux()
{
    for (int i = 0; i < m_libellesComptes.size() && i < m_lignes.size(); ++i) {
        const QString n = ecriture_manuelle::numeroCompte(m_lignes[i].compte);
        m_libellesComptes[i]->setText(n.isEmpty() ? QStringLiteral("—") : m_plan.libelle(n));
    }
    const ecriture_manuelle::Totaux t = ecriture_manuelle::totaux(m_lignes, m_decimales);
    const bool equilibree = t.equilibree();
    m_totaux->setText(ecriture_manuelle::texteTotaux(m_lignes, m_decimales));
    const QColor encre = equilibree ? theme::em() : theme::couleurAttention();
    QColor fond = equilibree ? theme::couleurIvoire() : theme::couleurFondAlerte();
    m_totaux->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 12px; }")
                                .arg(theme::encreSurFond(encre, fond).name(), fond.name()));
    m_ajouter->setEnabled(m_lignes.size() < ecriture_manuelle::kLignesMax);
    // Offered when the amounts can be read and the sides differ: 500 against 300 shows it, 500
    // against 500 or two empty sides hide it.
    m_equilibrer->setVisible(!t.erreur && t.debit != t.credit);
    const QString note = ecriture_manuelle::noteTresorerie(m_lignes, m_plan);
    m_noteTresorerie->setText(note);
    m_noteTresorerie->setVisible(!note.isEmpty());
}

// Two flags share the work: m_garde covers the whole attempt and is released on each refusal,
// m_enregistrement covers the queueing. Both stay set after a success, up to the closing.
QCoro::Task<> EcritureManuellePage::enregistrer()
{
    // One save at a time: a second click or Enter while the period is being
    // checked would otherwise queue the entry twice.
    if (m_garde || m_enregistrement)
        co_return;
    m_garde = true;
    QPointer<EcritureManuellePage> garde(this);
    if (!equipe::verifierDroit(this, m_org, QStringLiteral("caisse"))) {
        m_garde = false;
        co_return;
    }
    if (const auto erreur = ecriture_manuelle::erreurSaisie(m_libelle->text(), m_lignes, m_decimales)) {
        appli::msg(this, *erreur);
        // The keyboard goes where the refusal points: the first line with an
        // amount whose account is not a number of the chart's form.
        for (int i = 0; i < m_lignes.size(); ++i)
            if (ecriture_manuelle::_u(m_lignes[i].montant, m_decimales) > 0
                && !comptabilite::numeroCompteValide(ecriture_manuelle::numeroCompte(m_lignes[i].compte))) {
                // Tied to the wording of erreurSaisie: the chart opens when the message is about
                // an account, and a refusal about something else leaves the focus alone.
                if (erreur->startsWith(QStringLiteral("Compte « ")))
                    demanderCompte(i);
                break;
            }
        m_garde = false;
        co_return;
    }
    // The data is loaded at each attempt, so the period is judged on its present state and not on
    // the one at opening. The task takes its own copy of m_org and doesn't depend on the page.
    auto chargement = pages::agirPour<DonneesOrg>(this, [org = m_org]() { return DonneesOrg::charger(org); });
    const std::optional<DonneesOrg> d = co_await std::move(chargement);
    if (!garde)
        co_return;
    if (!d) {
        // The form stays as typed and may be saved again.
        m_garde = false;
        co_return;
    }
    if (const std::optional<QString> refus = compta_ui::refusPeriode(d->cles(), m_date)) {
        appli::msg(this, *refus);
        m_garde = false;
        co_return;
    }
    // From here saisieEnCours answers false, so the entry being queued no longer counts as unsaved
    // input.
    m_enregistrement = true;
    m_enregistrer->setEnabled(false);
    const QString org = json::texte(m_org, "id");
    Json ligne = ecriture_manuelle::ligneEcriture(
        horsligne::nouvelId(), org, m_date, m_devise, m_decimales, m_libelle->text(), m_piece->text(), m_lignes);
    auto envoi = pages::agir(
        this, [operation = operations::ecriture(org, std::move(ligne))]() { return Local::empiler(operation); });
    const bool empilee = co_await std::move(envoi);
    if (!garde)
        co_return;
    if (!empilee) {
        // Nothing queued: the form is kept and the save offered again.
        m_enregistrement = false;
        m_enregistrer->setEnabled(true);
        m_garde = false;
        co_return;
    }
    appli::msg(this, QStringLiteral("Écriture enregistrée."));
    // m_enregistrement is still set, so the page closes with nothing reported as unsaved.
    fermer(true);
}
