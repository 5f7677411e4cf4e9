/*
 * Keeps a copy of the organisation's currency table and redraws the whole body from it at each
 * change: a converter, the switch of the automatic rates and one card per foreign currency. Data
 * arrives through afficher, which updates the table and the chosen pair, then calls dessiner. The
 * controls write back into members, so the amount typed and the pair picked survive a redraw.
 * Changes made by hand pass through a dialog and are queued; majAuto updates the rates, reads the
 * settings again and reloads. Coroutines that touch the page after a wait check a QPointer first,
 * since it can be closed meanwhile.
 */
#include "organisations/ui/devises_page.h"
#include "platform/ui/champ_lu.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "pages/messages.h"
#include "organisations/reglages_org.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "team/equipe.h"

#include <QComboBox>
#include <QCompleter>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The label wraps, so long sentences fit a narrow column. With an empty style no style sheet is
// set at all, and the label keeps the look it inherits.
QLabel *texteDevisesPage(const QString &t, QWidget *parent, const QString &style = {})
{
    auto *l = new QLabel(t, parent);
    l->setWordWrap(true);
    if (!style.isEmpty())
        l->setStyleSheet(style);
    return l;
}

// Gives one complete declaration ending in a semicolon, such as "color: #203040;", so it can stand
// alone or be appended to other declarations, as the source note does after its font size.
QString couleur(const QColor &c)
{
    return QStringLiteral("color: %1;").arg(ui::encreTexte(c).name());
}

} // namespace

namespace {
// The refresh downloads the currency copy before the page reads it again.
PageOrg::Options optionsDevises()
{
    PageOrg::Options o;
    o.devises = true;
    return o;
}
} // namespace

DevisesPage::DevisesPage(Json org, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Devises et taux"), optionsDevises(), parent)
{
    // There is no table yet at this point, so this call reads the settings without drawing; the
    // currencies are drawn once afficher has received the data.
    lireAuto();
}

// Brings the two members back in line with what this device has stored. It redraws at once when a
// table is present, so it must not be called from a signal of a widget in the body: the redraw
// would replace the sender.
void DevisesPage::lireAuto()
{
    m_auto = devises::tauxAutoActif(orgId());
    m_infoAuto = devises::infoTauxAuto(orgId());
    if (m_table)
        dessiner();
}

void DevisesPage::afficher(const DonneesOrg &)
{
    // The table loads with the data; when it could not be, the one shown
    // stays.
    if (devisesChargees()) {
        // Must be read before the assignment below, which makes the table present and would hide
        // that this is the first load.
        const bool premiere = !m_table;
        m_table = devises();
        // The pair picked by the user is kept across reloads as long as both codes exist. If USD
        // to EUR was picked and EUR is no longer in the table, both sides go back to the initial
        // pair, not just the missing one.
        if (premiere || !m_table->codes.contains(m_de) || !m_table->codes.contains(m_vers)) {
            const auto [de, vers] = devises_org::paireInitiale(m_table->codes);
            m_de = de;
            m_vers = vers;
        }
        m_echec = false;
    } else if (!m_table) {
        // A failed load counts as a failure only when there is nothing to show; dessiner then
        // explains it instead of showing the loading text.
        m_echec = true;
    }
    dessiner();
}

// The converter between two of the organisation's currencies.
ui::Carte *DevisesPage::carteConvertisseur(const InfoDevises &t)
{
    // Built anew at each redraw from m_montant, m_de and m_vers, which is why these live in the
    // page and not in the widgets.
    auto *conv = new ui::Carte(contenu());
    auto *lc = new QVBoxLayout(conv);
    auto *titre =
        texteDevisesPage(QStringLiteral("Convertisseur"), conv, QStringLiteral("font-weight: 600; font-size: 16px;"));
    lc->addWidget(titre);
    auto *montant = ui::champSaisie(QStringLiteral("Montant"), conv);
    montant->setObjectName(QStringLiteral("montantConverti"));
    montant->setText(m_montant);
    lc->addWidget(montant);
    ui::lireChamp(montant, &devises_org::lectureConverti)->raisonSousLeChamp();
    auto *ligne = new QHBoxLayout();
    auto *de = new QComboBox(conv);
    auto *vers = new QComboBox(conv);
    de->setObjectName(QStringLiteral("deviseDe"));
    vers->setObjectName(QStringLiteral("deviseVers"));
    // The lists are filled and set before their signals are connected. Adding items to an empty
    // combo box selects the first one; if connected already, that signal would overwrite m_de and
    // m_vers with the first code and lose the user's pair.
    de->addItems(t.codes);
    vers->addItems(t.codes);
    de->setCurrentText(m_de);
    vers->setCurrentText(m_vers);
    ligne->addWidget(de, 1);
    auto *fleche = new QLabel(conv);
    fleche->setPixmap(ui::imageIcone(QStringLiteral("arrow_forward"), theme::gris(), 18));
    ligne->addWidget(fleche);
    ligne->addWidget(vers, 1);
    lc->addLayout(ligne);
    // Created empty and kept in a member, so that typing an amount or changing a currency rewrites
    // this one label and the field keeps its focus.
    m_resultat = texteDevisesPage(QString(), conv);
    m_resultat->setObjectName(QStringLiteral("resultatConversion"));
    lc->addWidget(m_resultat);
    connect(montant, &QLineEdit::textChanged, this, [this](const QString &s) {
        m_montant = s;
        actualiserResultat();
    });
    connect(de, &QComboBox::currentTextChanged, this, [this](const QString &s) {
        m_de = s;
        actualiserResultat();
    });
    connect(vers, &QComboBox::currentTextChanged, this, [this](const QString &s) {
        m_vers = s;
        actualiserResultat();
    });
    // None of the connections has fired yet, so the result for the restored amount and pair has to
    // be written by hand once.
    actualiserResultat();
    return conv;
}

// The switch of the automatic rates, with their date and source.
ui::Carte *DevisesPage::carteTauxAuto()
{
    const Palette &p = theme::pal;
    auto *autoc = new ui::Carte(contenu());
    autoc->definirSurlignee(true);
    auto *la = new QVBoxLayout(autoc);
    auto *ls = new QHBoxLayout();
    auto *textes = new QVBoxLayout();
    textes->addWidget(
        texteDevisesPage(QStringLiteral("Taux automatiques"), autoc, QStringLiteral("font-weight: 600;")));
    textes->addWidget(
        texteDevisesPage(QStringLiteral("Mis à jour par Internet à chaque connexion (au plus toutes les 6 heures)."),
            autoc, couleur(p.gris)));
    ls->addLayout(textes, 1);
    auto *inter = new ui::Interrupteur(autoc);
    inter->setObjectName(QStringLiteral("tauxAuto"));
    inter->setAccessibleName(QStringLiteral("Taux automatiques"));
    inter->setCheckable(true);
    // Set before toggled is connected: in the other order each redraw with the rates switched on
    // would call basculerAuto, store the setting again and start another update.
    inter->setChecked(m_auto);
    connect(inter, &QAbstractButton::toggled, this, [this](bool v) { basculerAuto(v); });
    ls->addWidget(inter, 0, Qt::AlignVCenter);
    la->addLayout(ls);
    // The publication date and the manual update belong to the automatic mode, so they are left
    // out while it is off. The date line also needs a non-empty "maj".
    if (m_auto) {
        const QString maj = json::texte(m_infoAuto, "maj");
        if (!maj.isEmpty())
            la->addWidget(texteDevisesPage(QStringLiteral("Taux du marché publiés le : ") + maj, autoc));
        auto *b = new ui::BoutonTexte(QStringLiteral("Mettre à jour maintenant"), autoc);
        b->setObjectName(QStringLiteral("majMaintenant"));
        b->setIcon(ui::icone(ui::Icone::Actualiser, p.em, 18));
        // Greyed while majAuto runs; the redraws queued at its start and made at its end are what
        // bring the button up to date.
        b->setEnabled(!m_occupe);
        connect(b, &QPushButton::clicked, this, [this]() { majAuto(); });
        la->addWidget(b, 0, Qt::AlignLeft);
    }
    la->addWidget(texteDevisesPage(
        QStringLiteral("Source : %1 (%2). Ce sont des taux internationaux indicatifs : le taux "
                       "pratiqué sur place peut être différent. Tu peux toujours corriger un taux à la "
                       "main dans la liste. Avec les taux automatiques, un taux corrigé à la main est "
                       "remplacé à la mise à jour suivante.")
            .arg(QStringLiteral("ExchangeRate-API"), devises::adresseServiceTaux()),
        autoc, QStringLiteral("font-size: 11pt;") + couleur(p.gris)));
    return autoc;
}

// The rate of each currency against the local one, and the button to add one.
void DevisesPage::listeTaux(const InfoDevises &t, QVBoxLayout *droite)
{
    const Palette &p = theme::pal;
    // The first code of the table is the local currency, against which the others are quoted;
    // value() gives an empty string if the table has no code.
    const QString reference = t.codes.value(0);
    droite->addWidget(texteDevisesPage(QStringLiteral("Taux de change (devise locale : ") + reference + u')', contenu(),
        QStringLiteral("font-weight: 600; font-size: 16px;")));
    if (t.codes.size() <= 1) {
        auto *vide = texteDevisesPage(
            QStringLiteral("Aucune autre devise. Ajoute-en une pour définir un taux."), contenu(), couleur(p.gris));
        vide->setObjectName(QStringLiteral("aucuneDevise"));
        droite->addWidget(vide);
    }
    // Starts at 1 because the local currency has no rate against itself. With the codes CDF, USD
    // and EUR, two cards are made, for USD and EUR.
    for (int i = 1; i < t.codes.size(); ++i) {
        const QString code = t.codes.at(i);
        auto *carte = new ui::Carte(contenu());
        auto *l = new QHBoxLayout(carte);
        auto *lib = texteDevisesPage(devises_org::ligneTaux(t, code), carte);
        lib->setObjectName(QStringLiteral("taux_") + code);
        l->addWidget(lib, 1);
        auto *b =
            new ui::BoutonTexte(t.taux.contains(code) ? QStringLiteral("Modifier") : QStringLiteral("Définir"), carte);
        b->setObjectName(QStringLiteral("definir_") + code);
        // The code and the reference are captured by copy, since both are locals that end before
        // the click.
        connect(b, &QPushButton::clicked, this, [this, code, reference]() { definir(code, reference); });
        l->addWidget(b);
        droite->addWidget(carte);
    }
    auto *ajout = new ui::BoutonTexte(QStringLiteral("Ajouter une devise"), contenu(), QStringLiteral("add"));
    ajout->setObjectName(QStringLiteral("ajouterDevise"));
    connect(ajout, &QPushButton::clicked, this, [this]() {
        // The table is read at the time of the click, so the dialog offers what fits the latest
        // load and not the one drawn with this button.
        if (m_table)
            ajouter(*m_table);
    });
    droite->addWidget(ajout, 0, Qt::AlignLeft);
}

// Rebuilds the body from the members alone, so it can be called after any change of state. Both
// ways out emit dessinee, the one without a table included.
void DevisesPage::dessiner()
{
    viderCorps();
    // The label belonged to the converter being cleared. With null here, actualiserResultat does
    // nothing until carteConvertisseur has made a new one.
    m_resultat = nullptr;
    if (!m_table) {
        auto *l = texteDevisesPage(m_echec ? QStringLiteral("Les devises ne sont pas encore sur ce téléphone.\n"
                                                            "Ouvre cette organisation une fois avec Internet.")
                                           : QStringLiteral("Chargement…"),
            contenu());
        l->setObjectName(QStringLiteral("etatDevises"));
        l->setAlignment(Qt::AlignCenter);
        corps()->addSpacing(32);
        corps()->addWidget(l);
        emit dessinee();
        return;
    }
    // A reference into m_table, used while the cards are built; what they need later they copy.
    const InfoDevises &t = *m_table;
    // Side by side in a wide window, one under the other in a narrow one.
    auto *colonnes = ui::Flux::colonnes(320, 16);
    auto *gauche = new QVBoxLayout();
    auto *droite = new QVBoxLayout();
    gauche->setSpacing(16);
    droite->setSpacing(8);
    colonnes->ajouterLayout(gauche);
    colonnes->ajouterLayout(droite);
    corps()->addLayout(colonnes);

    gauche->addWidget(carteConvertisseur(t));
    gauche->addWidget(carteTauxAuto());
    gauche->addStretch(1);
    listeTaux(t, droite);
    droite->addStretch(1);
    corps()->addStretch(1);
    emit dessinee();
}

void DevisesPage::actualiserResultat()
{
    if (!m_resultat || !m_table)
        return;
    // A missing rate changes the colour as well as the text, so a pair that cannot be converted
    // does not look like an ordinary result.
    const bool manquant = devises_org::resultatManquant(*m_table, m_de, m_vers);
    m_resultat->setText(devises_org::resultat(*m_table, devises_org::montantConverti(m_montant), m_de, m_vers));
    m_resultat->setStyleSheet(
        QStringLiteral("font-size: 22px; font-weight: 600;") + couleur(manquant ? theme::pal.bord : theme::pal.em));
}

// Stores the choice first, then shows it, and on switching on fetches the rates right away instead
// of waiting for the next connection. Switching off leaves the rates in the table as they are.
QCoro::Task<> DevisesPage::basculerAuto(bool actif)
{
    QPointer<DevisesPage> garde(this);
    devises::definirTauxAuto(orgId(), actif);
    m_auto = actif;
    // Redrawn from the event loop: the switch that sent this is replaced.
    QMetaObject::invokeMethod(
        this, [this]() { dessiner(); }, Qt::QueuedConnection);
    if (actif) {
        auto t = majAuto();
        co_await std::move(t);
    }
}

// Runs from the button and from basculerAuto. The page is marked busy before the update starts and
// freed once it has ended, with or without a result.
QCoro::Task<> DevisesPage::majAuto()
{
    QPointer<DevisesPage> garde(this);
    m_occupe = true;
    // Queued for the same reason as in basculerAuto: the button clicked is itself replaced by the
    // redraw.
    QMetaObject::invokeMethod(
        this, [this]() { dessiner(); }, Qt::QueuedConnection);
    // The organisation is copied into the action, which therefore does not depend on the page
    // staying open during the download.
    const Json o = org();
    std::function<QCoro::Task<int>()> action = [o]() { return devises::mettreAJourTauxAuto(o, true); };
    auto maj = agirPour(std::move(action));
    const std::optional<int> n = co_await std::move(maj);
    // Without a value there is no count to announce, but the code below still frees the button and
    // reloads.
    if (garde && n)
        appli::msg(this, devises_org::messageMiseAJour(*n));
    if (!garde)
        co_return;
    m_occupe = false;
    lireAuto();
    recharger();
}

// The table is taken by value: the dialog can stay open while a reload replaces m_table, and the
// list must keep matching what was offered.
QCoro::Task<> DevisesPage::ajouter(InfoDevises table)
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("caisse")))
        co_return;
    // The choices come from the list of world currencies, so without it the dialog would have
    // nothing to offer; the user is told how to get it.
    if (!table.monde.is_array() || table.monde.empty()) {
        appli::msg(this,
            QStringLiteral(
                "La liste des devises n'est pas encore sur ce téléphone. Ouvre cet écran une fois avec Internet."));
        co_return;
    }
    QPointer<DevisesPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Ajouter une devise"), QString(), QStringLiteral("Ajouter"));
    d->setObjectName(QStringLiteral("dialogueAjoutDevise"));
    auto *liste = new QComboBox(d);
    liste->setObjectName(QStringLiteral("listeDevises"));
    liste->setAccessibleName(QStringLiteral("Devise"));
    liste->setEditable(true);
    liste->setInsertPolicy(QComboBox::NoInsert);
    // The completer matches anywhere in the label, so typing a part of a currency's name is enough
    // to find it.
    liste->completer()->setFilterMode(Qt::MatchContains);
    liste->completer()->setCompletionMode(QCompleter::PopupCompletion);
    for (const auto &[code, libelle] : devises_org::ajoutables(table))
        liste->addItem(libelle, code);
    // Starts with no selection, otherwise the first currency would be added by a user who confirms
    // without choosing.
    liste->setCurrentIndex(-1);
    liste->lineEdit()->setPlaceholderText(QStringLiteral("Devise"));
    d->corps()->addWidget(liste);
    // A pick is an entry of the list; text typed that matches none is no
    // pick. Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [liste]() {
        const int i = liste->findText(liste->currentText());
        return ui::valeurLue(i >= 0 ? liste->itemData(i).toString() : QString());
    });
    const std::optional<QString> code = co_await std::move(geste);
    // Stops when the page is gone, the dialog gave no value, or the text matched no entry and was
    // read as an empty code.
    if (!garde || !code || code->isEmpty())
        co_return;
    auto t = empiler(operations::deviseOrg(orgId(), *code));
    co_await std::move(t);
}

// Both strings are taken by value because they must outlive the card whose button was clicked; a
// redraw can remove it while the dialog is open.
QCoro::Task<> DevisesPage::definir(QString code, QString reference)
{
    if (!equipe::verifierDroit(this, org(), QStringLiteral("caisse")))
        co_return;
    QPointer<DevisesPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("1 ") + code + QStringLiteral(" = ? ") + reference, QString(),
        QStringLiteral("Enregistrer"));
    d->setObjectName(QStringLiteral("dialogueTaux"));
    QLineEdit *champ = d->ajouterChamp(QStringLiteral("Taux de change"));
    // Letters, 0 or a negative are said under the field; the dialog stays open.
    ui::ChampLu *lu = ui::lireChamp(champ, &devises_org::lectureTaux)->raisonSousLeChamp();
    d->definirVerification(ui::ChampLu::verificationDialogue({lu}));
    // Read as the dialog closes, while it is open (its check read it).
    auto geste = ui::tenirOuvert(d, [champ]() { return ui::valeurLue(devises_org::tauxSaisi(champ->text())); });
    // Two levels: the outer one is empty when the dialog gave nothing, the inner one when the text
    // is not a usable rate. The rate is queued when both are filled.
    const std::optional<std::optional<double>> saisi = co_await std::move(geste);
    if (!garde || !saisi || !*saisi)
        co_return;
    const std::optional<double> taux = *saisi;
    auto t = empiler(operations::taux(orgId(), devises_org::ligneTauxManuel(orgId(), code, reference, *taux)));
    co_await std::move(t);
}
