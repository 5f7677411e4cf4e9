/*
 * Shows a creditor's own-funds lending: its sheet, one card of figures per currency, the loans to
 * follow, and the dialogs that record capital moves or change the sheet. Each display computes the
 * indicators, the loans to follow and the members' names into the page's fields, and the cards,
 * the table and the shared document all read them from there. The user's actions are coroutines
 * that check the right, wait for a dialog, then queue an operation. The page can be destroyed
 * during such a wait, so they hold a QPointer to it and test it before touching the page again.
 * The dialogs write into variables owned by the waiting coroutine, which must stay alive while the
 * dialog is open.
 */
#include "donors/ui/espace_creancier_page.h"

#include "base/horloge.h"
#include "base/theme.h"
#include "cash/caisse.h"
#include "cash/paiements.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "donors/bailleurs.h"
#include "pages/table_rangees.h"
#include "credits/echeancier_ui.h"
#include "engine/credits.h"
#include "engine/regles.h"
#include "platform/ui/barres_h.h"
#include "pages/messages.h"
#include "cash/ui/paiements_ui.h"
#include "documents/ui/partage.h"
#include "pages/registre.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"
#include "platform/ui/texte.h"
#include "team/equipe.h"
#include "team/validations.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Asks PageOrg for the currencies as well. They can still be absent when the page is shown, so
// decimales() and mouvementCapital test devisesChargees() before they read them.
PageOrg::Options optionsCreancier()
{
    PageOrg::Options o;
    o.devises = true;
    return o;
}

// d is the number of decimals of that currency. Callers take it from the function decimales()
// returns, so that an amount has the same precision on the cards and in the dialog.
QString argentCreancier(double v, const QString &devise, int d)
{
    return credits::fmtd(v, d) + QLatin1Char(' ') + devise;
}

// A figure: the muted label above the bold value.
QWidget *chiffre(const QString &libelle, const QString &valeur, bool signale, const QString &nom, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *v = new QVBoxLayout(w);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(2);
    v->addWidget(ui::texte(ui::Role::PetiteNote, libelle, w));
    auto *l = ui::texte(ui::Role::Entete, valeur, w, signale ? theme::bord() : theme::em());
    l->setObjectName(nom);
    // The flag is kept as a property beside the colour, so the state can be read from the widget
    // without comparing colours.
    l->setProperty("signale", signale);
    v->addWidget(l);
    return w;
}

// A line: the label at the left, the value at the right.
QWidget *ligneCreancier(const QString &libelle, const QString &valeur, bool rouge, const QString &nom, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(ui::texte(ui::Role::Corps, libelle, w), 1);
    auto *v = ui::texte(ui::Role::Valeur, valeur, w, rouge ? theme::bord() : theme::texte());
    v->setObjectName(nom);
    v->setProperty("rouge", rouge);
    v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    h->addWidget(v);
    return w;
}

// The layout has no parent yet: the caller must add it to its own. The buttons call reject and
// accept on the dialog, and since accept is virtual, the confirm button of DialogueCapital goes
// through its check before closing.
QHBoxLayout *rangeeBoutons(QDialog *d, const QString &valider)
{
    auto *boutons = new QHBoxLayout();
    boutons->setContentsMargins(20, 8, 20, 16);
    boutons->addStretch(1);
    auto *annuler = new ui::BoutonTexte(QStringLiteral("Annuler"), d);
    annuler->setObjectName(QStringLiteral("annuler"));
    annuler->setToolTip(QStringLiteral("Échap"));
    QObject::connect(annuler, &QPushButton::clicked, d, &QDialog::reject);
    auto *ok = new ui::BoutonPlein(valider, d);
    ok->setObjectName(QStringLiteral("enregistrer"));
    ok->setToolTip(QStringLiteral("Entrée"));
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, d, &QDialog::accept);
    boutons->addWidget(annuler);
    boutons->addWidget(ok);
    return boutons;
}

// Qt gives the main keyboard's key as Key_Return and the keypad's as Key_Enter, so both have to be
// tested.
bool entree(QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// A text button whose long label is cut with an ellipsis in a narrow window
// (the whole label stays its tooltip and accessible name).
class BoutonLong : public ui::BoutonTexte
{
public:
    BoutonLong(const QString &texte, QWidget *parent, const QString &icone)
        : ui::BoutonTexte(texte, parent, icone), m_texte(texte)
    {
        setAccessibleName(texte);
        // Preferred lets a layout make the button narrower than its sizeHint, down to
        // minimumSizeHint. resizeEvent then cuts the label to the width received.
        setSizePolicy(QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    }
    // Measured on the whole label, whatever is shown: measured on the cut
    // one, the row gave it less at each pass, down to "Parta…" on the widest
    // window.
    QSize sizeHint() const override
    {
        QSize s = ui::BoutonTexte::sizeHint();
        // Takes the width of the shown text out of the base hint and puts the whole label's in.
        // With a base hint of 150 for a cut text of 90 and a whole label of 300, the result is 150
        // - 90 + 300 = 360, whatever the cut.
        s.setWidth(s.width() - fontMetrics().horizontalAdvance(text()) + fontMetrics().horizontalAdvance(m_texte));
        return s;
    }
    QSize minimumSizeHint() const override
    {
        QSize s = ui::BoutonTexte::minimumSizeHint();
        // A long label may shrink to 160 pixels, while a short one keeps its full width: a hint of
        // 360 gives 160, a hint of 120 stays 120.
        s.setWidth(std::min(sizeHint().width(), 160));
        return s;
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        ui::BoutonTexte::resizeEvent(e);
        // The room the icon and the padding take, measured on the full label.
        const int reste = sizeHint().width() - fontMetrics().horizontalAdvance(m_texte);
        // With a hint of 360 and a label of 300, reste is 60, so a button 260 wide leaves 200 for
        // the text. The floor of 40 keeps the width positive on a tiny button. Changing the text
        // asks for a new layout, but sizeHint does not depend on the shown text, so the passes
        // settle.
        setText(fontMetrics().elidedText(m_texte, Qt::ElideRight, std::max(40, width() - reste)));
    }

private:
    QString m_texte;
};

// The loans to follow: the name beside its situation.
QList<int> largeursCreances(int large)
{
    // The name takes 35 % of the width up to 240 pixels, and the situation gets the rest, so the
    // two always add up to large. A width of 600 gives 210 and 390; a width of 1000 would give
    // 350, capped to 240, and leaves 760.
    const int nom = std::min(240, large * 35 / 100);
    return {nom, large - nom};
}

} // namespace

// --- Dialogs -------------------------------------------------------------------

DialogueCapital::DialogueCapital(QWidget *parent, bool apport, const QStringList &devises, QString &devise,
    InfoPaiement &paiement, const Json &caisses, std::function<QString(const QString &)> disponible)
    : QDialog(parent), m_choix(devise), m_texteDisponible(std::move(disponible))
{
    setObjectName(QStringLiteral("dialogueCapital"));
    const QString titre = apport ? QStringLiteral("Apport du créancier") : QStringLiteral("Retrait du créancier");
    setWindowTitle(titre);
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(20, 16, 20, 0);
    l->setSpacing(10);
    l->addWidget(ui::texte(ui::Role::Entete, titre, this));

    auto *rangee = new QHBoxLayout();
    auto *colonne = new QVBoxLayout();
    // sans borne : un montant, lu à l'enregistrement
    m_montant = ui::ajouterChampEtiquete(colonne, QStringLiteral("Montant"), this);
    m_montant->setObjectName(QStringLiteral("montant"));
    m_montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    rangee->addLayout(colonne, 1);
    m_devise = new QComboBox(this);
    m_devise->setObjectName(QStringLiteral("devise"));
    m_devise->setAccessibleName(QStringLiteral("Devise"));
    m_devise->addItems(devises);
    // indexOf gives -1 for a currency that is not in the list, and the maximum turns that into the
    // first entry.
    m_devise->setCurrentIndex(std::max<qsizetype>(0, devises.indexOf(devise)));
    // Connected only after the list is filled and the index set, because both can emit
    // currentTextChanged and the handler writes to m_disponible, which is created further down.
    connect(m_devise, &QComboBox::currentTextChanged, this, [this](const QString &d) {
        m_choix = d;
        m_disponible->setText(m_texteDisponible(d));
    });
    rangee->addWidget(m_devise, 0, Qt::AlignBottom);
    l->addLayout(rangee);
    m_erreurMontant = ui::texte(ui::Role::PetiteNote, QString(), this, theme::bord());
    m_erreurMontant->setObjectName(QStringLiteral("erreurMontant"));
    m_erreurMontant->hide();
    l->addWidget(m_erreurMontant);
    // textEdited comes from the user's typing and not from setText, so an old refusal disappears
    // as soon as the amount is corrected.
    connect(m_montant, &QLineEdit::textEdited, m_erreurMontant, &QWidget::hide);

    m_note = ui::ajouterChampEtiquete(l, QStringLiteral("Précision (origine des fonds, référence…)"), this);
    m_note->setObjectName(QStringLiteral("note"));
    ui::bornerChamp(m_note, "note");

    // Without any till there is nothing to choose, so no selector is shown and paiement keeps the
    // cash value mouvementCapital gave it.
    if (caisses.is_array() && !caisses.empty())
        l->addWidget(new SelecteurPaiement(
            caisses, paiement, !apport, []() {}, this));

    // Filled here for the opening currency; later changes of currency go through the handler
    // connected above.
    m_disponible = ui::texte(ui::Role::PetiteNote, m_texteDisponible(devise), this);
    m_disponible->setObjectName(QStringLiteral("disponible"));
    l->addWidget(m_disponible);
    l->addWidget(ui::texte(ui::Role::PetiteNote,
        apport ? QStringLiteral("Les fonds PROPRES du créancier (son argent, celui de son entreprise ou de son "
                                "organisation). Jamais des dépôts reçus du public.")
               : QStringLiteral("Le créancier reprend une partie de son argent disponible (jamais plus que le "
                                "disponible)."),
        this));
    l->addStretch(1);
    l->addLayout(rangeeBoutons(this, QStringLiteral("Enregistrer")));
    setMinimumWidth(340);
    // As tall as what it holds: a fixed height left an empty band above
    // the buttons.
    resize(480, hasHeightForWidth() ? heightForWidth(480) : sizeHint().height());
    m_montant->setFocus();
}

// Both the confirm button and the Enter key arrive here, so neither can skip the check. verifier
// returns nothing when the input is accepted. A refusal is shown under the amount and the function
// returns before QDialog::accept, which leaves the dialog open with its fields untouched. With no
// verifier set, the dialog closes at once.
void DialogueCapital::accept()
{
    if (verifier)
        if (const std::optional<QString> refus = verifier()) {
            m_erreurMontant->setText(*refus);
            m_erreurMontant->show();
            m_montant->setFocus();
            return;
        }
    QDialog::accept();
}

// Enter is taken before QDialog handles it and sent straight to accept, hence to verifier. The
// other keys go on to QDialog, which closes the dialog as rejected on Escape.
void DialogueCapital::keyPressEvent(QKeyEvent *e)
{
    if (entree(e)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// Edits go into saisie as they are typed, not when the dialog is confirmed. Cancelling therefore
// does not restore the old values; modifierFiche simply does not use saisie unless the dialog was
// accepted.
DialogueFiche::DialogueFiche(QWidget *parent, creancier::SaisieFiche &saisie) : QDialog(parent), m_s(saisie)
{
    setObjectName(QStringLiteral("dialogueFiche"));
    setWindowTitle(QStringLiteral("Fiche du créancier"));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(20, 16, 20, 0);
    l->setSpacing(10);
    l->addWidget(ui::texte(ui::Role::Entete, QStringLiteral("Fiche du créancier"), this));

    m_nom = ui::ajouterChampEtiquete(l, QStringLiteral("Nom ou raison sociale"), this);
    m_nom->setObjectName(QStringLiteral("nom"));
    m_nom->setText(m_s.nom);
    ui::bornerChamp(m_nom, "nom");
    // Each word starts with a capital while typing.
    ui::majusculesAuxMots(m_nom);
    // textChanged also reports changes made by code, so a capital put in by the program reaches
    // m_s.nom too. It is connected after the first setText, which therefore writes nothing back.
    connect(m_nom, &QLineEdit::textChanged, this, [this](const QString &t) { m_s.nom = t; });

    // A QButtonGroup is exclusive by default, so checking one status unchecks the previous one.
    auto *groupe = new QButtonGroup(this);
    auto *flux = new ui::Flux(nullptr, 6);
    for (const auto &[code, libelle] : creancier::statuts()) {
        auto *p = new ui::Puce(libelle, ui::Puce::Choix, this);
        p->setObjectName(QStringLiteral("statut_") + code);
        p->setCheckable(true);
        p->setChecked(code == m_s.statut);
        groupe->addButton(p);
        const QString c = code;
        // Changing status makes two chips emit toggled, one with false and one with true. Only the
        // checked one may write, otherwise the result would depend on the order of the two
        // signals.
        connect(p, &QPushButton::toggled, this, [this, c](bool oui) {
            if (oui)
                m_s.statut = c;
        });
        flux->addWidget(p);
    }
    l->addLayout(flux);

    // Builds a field tied to one string of m_s. The handler keeps a reference to that string after
    // this lambda has returned, which holds because valeur refers to a member of the input and not
    // to a local. The field is returned so that the caller can adjust it, as the telephone does
    // with its keyboard hint.
    const auto champ = [&](const QString &libelle, const QString &nom, QString &valeur) {
        QLineEdit *e = ui::ajouterChampEtiquete(l, libelle, this);
        e->setObjectName(nom);
        ui::bornerChamp(e, bornes_textes::kBorneNom);
        e->setText(valeur);
        connect(e, &QLineEdit::textChanged, this, [&valeur](const QString &t) { valeur = t; });
        return e;
    };
    champ(QStringLiteral("Téléphone"), QStringLiteral("telephone"), m_s.telephone)
        ->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    champ(QStringLiteral("Adresse"), QStringLiteral("adresse"), m_s.adresse);
    champ(QStringLiteral("Pièce d'identité, RCCM ou n° d'enregistrement"), QStringLiteral("identifiant"),
        m_s.identifiant);
    l->addStretch(1);
    l->addLayout(rangeeBoutons(this, QStringLiteral("Enregistrer")));
    setMinimumWidth(340);
    resize(480, 460);
    m_nom->setFocus();
}

void DialogueFiche::keyPressEvent(QKeyEvent *e)
{
    if (entree(e)) {
        accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

// --- Page --------------------------------------------------------------------------

EspaceCreancierPage::EspaceCreancierPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Espace du créancier"), optionsCreancier(), parent)
{
    setObjectName(QStringLiteral("EspaceCreancierPage"));
}

// Returns a function that gives the number of decimals for a currency code. devises() is read only
// once the currencies are loaded; before that a null pointer is passed on.
creancier::DecimalesDe EspaceCreancierPage::decimales() const
{
    const InfoDevises *d = devisesChargees() ? &devises() : nullptr;
    return caisse::decimalesDe(d);
}

void EspaceCreancierPage::afficher(const DonneesOrg &d)
{
    // One instant for the whole display, so the portfolio and the indicators are judged at the
    // same moment.
    const QDateTime maintenant = Horloge::maintenant();
    const creancier::DecimalesDe dec = decimales();
    // Each loan's state once, for the figures and the loans to follow.
    const creancier::Portefeuille prets = creancier::portefeuille(d, dec, maintenant);
    // These three fields must be filled before the cards and the table are built, since
    // cartesDevises and tableCreances read them. They stay in place afterwards for document().
    m_indicateurs = creancier::tableauCreancier(prets, d.mouvements(), maintenant);
    m_creances = creancier::creancesASuivre(prets);
    // The page can be displayed again after a reload, and members who are no longer in the data
    // must not keep their names here.
    m_noms.clear();
    for (const Json &m : d.membres())
        m_noms.insert(json::valeurTexte(m, "id"), json::valeurTexte(m, "nom_complet"));
    const Json fiche = creancier::ficheDe(d.cfg());

    corps()->addWidget(carteCreancier(fiche));
    // Hides the buttons from a role without this right. mouvementCapital checks it again when it
    // starts.
    if (equipe::peut(org(), QStringLiteral("caisse")))
        corps()->addLayout(boutonsCapital());

    // With no indicator for any currency there is no card to draw, so a text tells the user where
    // to begin.
    if (m_indicateurs.isEmpty()) {
        auto *vide = ui::texte(ui::Role::Note,
            QStringLiteral("Commence par « Apport du créancier » : le capital disponible pour prêter se calcule à "
                           "partir de tes apports. Ensuite, ajoute tes ")
                + echeancier_ui::motMembre(org(), {.pluriel = true}) + QStringLiteral(" et accorde des prêts."),
            contenu());
        vide->setObjectName(QStringLiteral("texteDepart"));
        corps()->addWidget(vide);
    } else {
        corps()->addWidget(cartesDevises());
    }

    if (!m_creances.isEmpty()) {
        corps()->addWidget(ui::texte(ui::Role::Fort, QStringLiteral("Créances à suivre"), contenu()));
        corps()->addWidget(tableCreances(m_creances));
    }

    auto *partager = new BoutonLong(
        QStringLiteral("Partager le tableau de bord (PDF, Excel ou texte)"), contenu(), QStringLiteral("share"));
    partager->setObjectName(QStringLiteral("partager"));
    partager->setToolTip(QStringLiteral("Ctrl+P"));
    partager->setShortcut(QKeySequence::Print);
    // The document is built at the click, from the fields left by the last display.
    connect(partager, &QPushButton::clicked, this, [this]() { recu::partagerDoc(this, document()); });
    corps()->addWidget(partager, 0, Qt::AlignLeft);

    auto *pied = ui::texte(ui::Role::PetiteNote,
        QStringLiteral("Prêts sur les fonds propres du créancier. La collecte de dépôts du public n'est pas permise "
                       "dans ce type : elle exige un agrément vérifié (Modules et conformité). Nuvra ne délivre "
                       "aucune autorisation d'exercer une activité financière réglementée."),
        contenu());
    pied->setObjectName(QStringLiteral("pied"));
    corps()->addWidget(pied);
}

// The creditor: its name and status, with the edit of its sheet.
QWidget *EspaceCreancierPage::carteCreancier(const Json &fiche)
{
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("carteCreancier"));
    auto *h = new QHBoxLayout(carte);
    h->setContentsMargins(16, 12, 12, 12);
    auto *avatar = new QLabel(carte);
    avatar->setPixmap(ui::imageIcone(QStringLiteral("account_balance"), theme::em(), 28));
    avatar->setFixedSize(44, 44);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 22 is half of the fixed side of 44, which makes the square label a circle.
    avatar->setStyleSheet(QStringLiteral("background:%1;border-radius:22px;").arg(theme::couleurDoux().name()));
    h->addWidget(avatar);
    auto *textes = new QVBoxLayout();
    auto *titre = ui::texte(ui::Role::Fort, creancier::titreFiche(fiche, org()), carte);
    titre->setObjectName(QStringLiteral("nomCreancier"));
    textes->addWidget(titre);
    auto *sous = ui::texte(ui::Role::PetiteNote, creancier::sousTitreFiche(fiche), carte);
    sous->setObjectName(QStringLiteral("statutCreancier"));
    textes->addWidget(sous);
    h->addLayout(textes, 1);
    if (equipe::peut(org(), QStringLiteral("reglages"))) {
        auto *modifier = new QToolButton(carte);
        modifier->setObjectName(QStringLiteral("modifierFiche"));
        modifier->setIcon(ui::icone(QStringLiteral("edit"), theme::em(), 22));
        modifier->setToolTip(QStringLiteral("Modifier la fiche"));
        modifier->setAccessibleName(QStringLiteral("Modifier la fiche"));
        connect(modifier, &QToolButton::clicked, this, [this]() { modifierFiche(); });
        h->addWidget(modifier);
    }
    return carte;
}

// Both buttons start the same coroutine, and its boolean gives the direction of the money. The
// layout is returned without a parent, for afficher to add to the page.
QHBoxLayout *EspaceCreancierPage::boutonsCapital()
{
    auto *rangee = new QHBoxLayout();
    auto *apport = new ui::BoutonPlein(QStringLiteral("Apport du créancier"), contenu());
    apport->setObjectName(QStringLiteral("apport"));
    apport->setIcon(ui::icone(QStringLiteral("add"), theme::texte(), 18));
    apport->setToolTip(QStringLiteral("Ctrl+N"));
    apport->setShortcut(QKeySequence(QStringLiteral("Ctrl+N")));
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on by itself.
    // Nothing ties it to the page's lifetime, which is why the coroutine guards itself with a
    // QPointer.
    connect(apport, &QPushButton::clicked, this, [this]() { mouvementCapital(true); });
    auto *retrait = new ui::BoutonTexte(QStringLiteral("Retrait"), contenu(), QStringLiteral("outbox"));
    retrait->setObjectName(QStringLiteral("retrait"));
    connect(retrait, &QPushButton::clicked, this, [this]() { mouvementCapital(false); });
    rangee->addWidget(apport);
    rangee->addWidget(retrait);
    rangee->addStretch(1);
    return rangee;
}

// The currencies side by side on a wide window.
QWidget *EspaceCreancierPage::cartesDevises()
{
    auto *cartes = new QWidget(contenu());
    auto *flux = ui::Flux::colonnes(340, 12);
    flux->alignerEnHaut();
    flux->setContentsMargins(0, 0, 0, 0);
    cartes->setLayout(flux);
    int index = 0;
    for (const creancier::IndicCreancier &i : m_indicateurs) {
        QWidget *c = carteDevise(i);
        c->setParent(cartes);
        flux->addWidget(new ui::Apparition(c, index++, cartes));
    }
    return cartes;
}

QWidget *EspaceCreancierPage::carteDevise(const creancier::IndicCreancier &i)
{
    // All the amounts written out on this card use the decimals of its own currency.
    const int d = decimales()(i.devise);
    const auto a = [&](double v) { return argentCreancier(v, i.devise, d); };
    const QString code = i.devise;
    auto *carte = new ui::Carte(contenu());
    carte->setObjectName(QStringLiteral("devise_") + code);
    auto *v = new QVBoxLayout(carte);
    v->setContentsMargins(16, 14, 16, 14);
    v->setSpacing(8);
    v->addWidget(ui::texte(ui::Role::Entete, QStringLiteral("En ") + code, carte));

    // The available amount is flagged when it is below zero after sansResidu, while the figure
    // shown is the plain value.
    auto *r1 = new QHBoxLayout();
    r1->addWidget(chiffre(QStringLiteral("Disponible"), a(i.disponible), credits::sansResidu(i.disponible) < 0,
                      QStringLiteral("disponible"), carte),
        1);
    r1->addWidget(
        chiffre(QStringLiteral("À récupérer"), a(i.capitalRestant), false, QStringLiteral("aRecuperer"), carte), 1);
    v->addLayout(r1);
    // Both rates can be without a value. The optional is passed on whole, so pourcent and the two
    // flag functions handle that case rather than this card.
    const std::optional<double> taux = creancier::tauxRemboursement(i);
    const std::optional<double> rent = creancier::rentabilite(i);
    auto *r2 = new QHBoxLayout();
    r2->addWidget(chiffre(QStringLiteral("Taux de remboursement"), creancier::pourcent(taux),
                      creancier::tauxSignale(taux), QStringLiteral("taux"), carte),
        1);
    r2->addWidget(chiffre(QStringLiteral("Rentabilité"), creancier::pourcent(rent),
                      creancier::rentabiliteSignalee(rent), QStringLiteral("rentabilite"), carte),
        1);
    v->addLayout(r2);

    // The bars write their amounts without decimals or currency code, unlike the figures and lines
    // around them.
    auto *barres = new BarresH(
        {{QStringLiteral("Fonds propres"), creancier::fondsPropres(i), theme::dore()},
            {QStringLiteral("Prêté"), i.prete}, {QStringLiteral("Capital remboursé"), i.capitalRembourse, theme::em()},
            {QStringLiteral("À récupérer"), i.capitalRestant, theme::couleurAttention()},
            {QStringLiteral("Impayés"), i.impayes, theme::bord()}},
        [](double x) { return credits::fmtd(x, 0); }, carte);
    v->addWidget(barres);
    auto *trait = new QFrame(carte);
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color:%1;").arg(theme::couleurBordure().name()));
    v->addWidget(trait);

    // Only the wording depends on the type of organisation: a private lender has debtors, the
    // others have members.
    const bool prive = regles::typeCodeDe(org()) == QLatin1String("credit_prive");
    const auto n = [](int x) { return QString::number(x); };
    v->addWidget(
        ligneCreancier(QStringLiteral("Intérêts encaissés"), a(i.interets), false, QStringLiteral("interets"), carte));
    v->addWidget(ligneCreancier(
        QStringLiteral("Intérêts attendus"), a(i.interetsAttendus), false, QStringLiteral("interetsAttendus"), carte));
    // Fees, like the penalties below, get a line only when some were collected. The interest lines
    // stay even at zero.
    if (i.frais > 0)
        v->addWidget(
            ligneCreancier(QStringLiteral("Frais encaissés"), a(i.frais), false, QStringLiteral("frais"), carte));
    if (i.penalites > 0)
        v->addWidget(ligneCreancier(
            QStringLiteral("Pénalités encaissées"), a(i.penalites), false, QStringLiteral("penalites"), carte));
    v->addWidget(ligneCreancier(prive ? QStringLiteral("Débiteurs actifs") : QStringLiteral("Membres actifs"),
        n(i.debiteurs), false, QStringLiteral("debiteurs"), carte));
    v->addWidget(ligneCreancier(QStringLiteral("Crédits soldés"), n(i.soldes), false, QStringLiteral("soldes"), carte));
    v->addWidget(ligneCreancier(
        QStringLiteral("Crédits en retard"), n(i.enRetard), i.enRetard > 0, QStringLiteral("enRetard"), carte));
    v->addWidget(
        ligneCreancier(QStringLiteral("Impayés"), a(i.impayes), i.impayes > 0, QStringLiteral("impayes"), carte));
    // Any share above zero turns the line red; there is no tolerance.
    const double par = creancier::risque30(i);
    v->addWidget(ligneCreancier(QStringLiteral("Portefeuille à risque > 30 jours"), creancier::pourcent(par), par > 0,
        QStringLiteral("par30"), carte));
    v->addWidget(ligneCreancier(QStringLiteral("Créances douteuses (> 90 jours)"), n(i.douteux), i.douteux > 0,
        QStringLiteral("douteux"), carte));
    return carte;
}

// Each row carries its loan's id in the first cell, under Qt::UserRole. Opening a row reads the id
// from there and not from the list, so the table needs nothing from creances once it is filled.
QTableWidget *EspaceCreancierPage::tableCreances(const QList<creancier::Creance> &creances)
{
    const bool prive = regles::typeCodeDe(org()) == QLatin1String("credit_prive");
    auto *table = new ui::TableRangees(int(creances.size()), 2, largeursCreances, contenu());
    table->setObjectName(QStringLiteral("creances"));
    table->setHorizontalHeaderLabels(
        {prive ? QStringLiteral("Débiteur") : QStringLiteral("Membre"), QStringLiteral("Situation")});
    table->setToolTip(QStringLiteral("Entrée : ouvrir le crédit"));
    // One icon per kind for the whole list.
    const QIcon iconeDouteuse = ui::icone(QStringLiteral("warning"), theme::bord(), 18);
    const QIcon iconeRetard = ui::icone(QStringLiteral("schedule"), theme::couleurAttention(), 18);
    for (int r = 0; r < creances.size(); ++r) {
        const creancier::Creance &c = creances[r];
        const bool douteuse = creancier::douteux(c);
        // value() gives an empty string for an id missing from m_noms, and a member may also have
        // no name. Both cases fall back to the generic word.
        QString nom = m_noms.value(json::valeurTexte(c.credit, "membre_id"));
        if (nom.isEmpty())
            nom = prive ? QStringLiteral("Débiteur") : QStringLiteral("Membre");
        auto *a = new QTableWidgetItem(douteuse ? iconeDouteuse : iconeRetard, nom);
        a->setData(Qt::UserRole, json::valeurTexte(c.credit, "id"));
        auto *b = new QTableWidgetItem(creancier::resumeCreance(c));
        b->setToolTip(b->text());
        if (douteuse) {
            a->setBackground(theme::couleurFondAlerte());
            b->setBackground(theme::couleurFondAlerte());
        }
        table->setItem(r, 0, a);
        table->setItem(r, 1, b);
    }
    // The table holds this function itself, so the raw pointer it captures cannot outlive it.
    table->activer = [this, table](int r) {
        if (QTableWidgetItem *it = table->item(r, 0))
            ouvrirCredit(it->data(Qt::UserRole).toString());
    };
    table->ajuster();
    return table;
}

// creditId is taken by value because the coroutine outlives the call that started it, and a
// reference could dangle after the first wait.
QCoro::Task<> EspaceCreancierPage::ouvrirCredit(QString creditId)
{
    QPointer<EspaceCreancierPage> garde(this);
    Json o = org();
    // The id is added to a copy of the organisation, which is how the detail page receives the
    // loan to show.
    o["credit_id"] = u8(creditId);
    ui::Navigateur *nav = navigateur();
    if (!nav)
        co_return;
    auto attente = nav->pousser(registre::creer(QStringLiteral("CreditDetail"), o, QStringLiteral("Crédit")));
    // Resumes when the pushed page is done. The loan may have changed there, so the page reloads
    // without asking what happened, provided it still exists.
    co_await std::move(attente);
    if (garde)
        recharger();
}

// Reuses the indicators, loans and names of the last display, so the shared document matches the
// screen; the date is the one of the moment of sharing.
DocNuvra EspaceCreancierPage::document() const
{
    return creancier::document(org(), m_indicateurs, m_creances, m_noms, decimales(),
        creancier::ficheDe(donnees().cfg()), credits::aujourdhui());
}

// The amount's checks in the order the treasurer meets them: the first
// refusal, said in the dialog, which stays open with what was typed.
std::optional<QString> EspaceCreancierPage::refusCapital(bool apport, double montant, double disponible,
    const QString &devise, int decimales, const InfoPaiement &paiement) const
{
    // Written as a negation so that a NaN is refused along with zero and negative amounts; montant
    // <= 0 would let it through.
    if (!(montant > 0))
        return bailleurs::kIndiqueMontant;
    // Only a withdrawal is compared with what is available. A contribution has no such ceiling,
    // but the payment and the role's limits below apply to both.
    if (!apport)
        if (auto refus = creancier::refusRetrait(montant, disponible, devise, decimales))
            return refus;
    if (auto erreur = paiement.erreur())
        return erreur;
    return equipe::refusLimites(org(), devise, montant);
}

// Records a contribution or a withdrawal of capital. The checks run twice: in the dialog through
// verifier, where a refusal keeps the input, and once more after it closes, just before the line
// is built. A contribution is queued as a movement; a withdrawal may instead become a request for
// a second person.
QCoro::Task<> EspaceCreancierPage::mouvementCapital(bool apport)
{
    QPointer<EspaceCreancierPage> garde(this);
    if (!estCharge() || !equipe::verifierDroit(this, org(), QStringLiteral("caisse")))
        co_return;
    const DonneesOrg d = donnees();
    // An empty list of codes is treated like currencies not loaded: devisesCapital then gets a
    // null table and has only the organisation to go by.
    const InfoDevises *table = devisesChargees() && !devises().codes.isEmpty() ? &devises() : nullptr;
    const QStringList codes = creancier::devisesCapital(table, org());
    QString devise = creancier::deviseInitiale(codes);
    InfoPaiement paiement = InfoPaiement::especes();
    const Json caisses = paiements::caissesOrg(d.caisses());
    const creancier::DecimalesDe dec = decimales();
    const creancier::Indicateurs indic = creancier::tableauCreancier(d, dec, Horloge::maintenant());
    // Captures indic by reference, which holds across the waits because both live in the
    // coroutine's frame. A currency without an indicator counts as 0 available, so a withdrawal in
    // it is compared with zero.
    const auto disponible = [&indic](const QString &code) {
        const creancier::IndicCreancier *i = creancier::indicDe(indic, code);
        return i ? i->disponible : 0.0;
    };
    auto *dialogue = new DialogueCapital(this, apport, codes, devise, paiement, caisses, [&](const QString &code) {
        return QStringLiteral("Disponible maintenant : ") + argentCreancier(disponible(code), code, dec(code));
    });
    // The amount recorded is the one this check read.
    auto retenu = std::make_shared<std::optional<Montant>>();
    // Runs at each attempt to confirm and overwrites retenu each time, with nothing when the text
    // cannot be read. The attempt that closes the dialog is the last one, so retenu then holds the
    // accepted amount.
    dialogue->verifier = [this, dialogue, dec, apport, &paiement, &disponible, retenu]() -> std::optional<QString> {
        const QString code = dialogue->choixDevise()->currentText();
        const Montant::Champ lu = bailleurs::lireMontant(dialogue->champMontant()->text(), code, dec(code));
        *retenu = lu.montant;
        if (!lu.ok())
            return lu.refus;
        // Above what is available, or beyond the role's limits: said before
        // the dialog closes, the amount kept.
        return refusCapital(apport, lu.montant->valeur(), disponible(code), code, dec(code), paiement);
    };
    auto attente = ui::attendre(dialogue);
    const int issue = co_await std::move(attente);
    // The dialog is a child of the page, so if the page is gone the dialog is too, and the lines
    // below must not touch it.
    if (!garde)
        co_return;
    const QString note = dialogue->champNote()->text();
    dialogue->hide();
    dialogue->deleteLater();
    // An accepted dialog records nothing if the page is no longer on screen by then.
    if (issue != QDialog::Accepted || !isVisible())
        co_return;

    // Without a retained amount montant becomes 0, which the first test of refusCapital refuses.
    // The dialog is closed by now, so a refusal is said in a message.
    const std::optional<Montant> lu = *retenu;
    const double montant = lu ? lu->valeur() : 0;
    if (const std::optional<QString> refus =
            refusCapital(apport, montant, disponible(devise), devise, dec(devise), paiement)) {
        appli::msg(this, *refus);
        co_return;
    }
    // Built once, with its own new id. The same line serves the direct movement and the request.
    const Json ligneMvt = creancier::ligneCapital(horsligne::nouvelId(), orgId(), paiement.caisseId, apport, devise,
        montant, Local::utilisateurActuel(), paiement.details(), note, credits::jour(credits::aujourdhui()));
    const Json o = org();
    const QString id = orgId();
    // A withdrawal at the two-person threshold becomes a request, queued in
    // its place with the proof, in one write.
    std::optional<Json> demande;
    if (!apport) {
        std::function<QCoro::Task<std::optional<Json>>()> lecture = [o, ligneMvt]() {
            return validations::demandeSiSeuil(
                o, ligneMvt, QStringLiteral("capital"), QStringLiteral("Le retrait de capital"));
        };
        auto seuil = agirPour<std::optional<Json>>(std::move(lecture));
        // Two levels of optional with different meanings. The outer one is empty when the action
        // did not succeed, and the coroutine stops with nothing queued. The inner one is empty
        // when no request is needed, and the movement is queued directly.
        const std::optional<std::optional<Json>> lu = co_await std::move(seuil);
        if (!garde || !lu)
            co_return;
        demande = *lu;
    }
    const Json ops = paiement.avecPreuve(id, demande ? *demande : operations::mouvements(id, Json::array({ligneMvt})));
    // Left empty for a request, since the money has not moved yet; annoncerDemande speaks for it
    // further down.
    const QString succes = demande ? QString()
        : apport                   ? QStringLiteral("Apport enregistré.")
                                   : QStringLiteral("Retrait enregistré.");
    auto empile = empiler(ops, QString(), succes);
    const bool fait = co_await std::move(empile);
    // Goes on only for a request that was queued. A direct movement has already had its success
    // text through empiler.
    if (!garde || !fait || !demande)
        co_return;
    auto annonce =
        validations::annoncerDemande(QPointer<QObject>(this), QStringLiteral("Le retrait de capital"), montant, devise);
    co_await std::move(annonce);
}

QCoro::Task<> EspaceCreancierPage::modifierFiche()
{
    QPointer<EspaceCreancierPage> garde(this);
    if (!estCharge() || !equipe::verifierDroit(this, org(), QStringLiteral("reglages")))
        co_return;
    // A missing or malformed configuration becomes an empty object, so the sheet can be put into
    // it.
    const Json cfg = donnees().cfg().is_object() ? donnees().cfg() : Json::object();
    // Lives in the coroutine's frame because the dialog's fields write into it while the coroutine
    // waits.
    creancier::SaisieFiche saisie = creancier::saisieInitiale(cfg, org());
    auto *dialogue = new DialogueFiche(this, saisie);
    auto attente = ui::attendre(dialogue);
    const int issue = co_await std::move(attente);
    if (!garde)
        co_return;
    dialogue->hide();
    dialogue->deleteLater();
    if (issue != QDialog::Accepted)
        co_return;
    // cfgAvecFiche gets the whole configuration and not just the sheet, because the operation
    // carries the organisation's configuration as one value.
    auto empile = empiler(operations::orgConfig(orgId(), creancier::cfgAvecFiche(cfg, saisie)));
    co_await std::move(empile);
}
