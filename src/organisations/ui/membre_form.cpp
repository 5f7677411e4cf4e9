/*
 * Shows one member's details for entry or editing and saves them through Local. The constructor
 * loads the edited row into m_depart, builds the fields from it and links them in tab order last.
 * The fields and m_naissance then hold the current state until saisie() gathers it, refus() checks
 * it and enregistrer() sends it. Whether m_ligne is a JSON object decides between editing and
 * adding, for the title, the button's text and the operation sent. m_enCours blocks a second save
 * and closing by Escape while one is running.
 */
#include "organisations/ui/membre_form.h"

#include "base/horloge.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QButtonGroup>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// The number only appears when ligne is an object; for a new member it is ignored.
QString titreDe(qint64 numero, const Json &ligne)
{
    return ligne.is_object() ? QStringLiteral("Modifier le membre n° ") + QString::number(numero)
                             : QStringLiteral("Nouveau membre");
}

// A field under its label.
QWidget *blocMembreForm(QWidget *c, const QString &libelle, QWidget *carte)
{
    auto *b = new QWidget(carte);
    auto *v = new QVBoxLayout(b);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(6);
    if (!libelle.isEmpty()) {
        auto *l = new QLabel(libelle, b);
        l->setWordWrap(true);
        l->setBuddy(c);
        v->addWidget(l);
    }
    c->setParent(b);
    v->addWidget(c);
    // Takes any spare height, so the label and its field stay together at the top of the block.
    v->addStretch(1);
    return b;
}

} // namespace

// The title is computed before ligne is moved into m_ligne, because the base class is initialised
// before the members. From the body on, only m_ligne may be read.
MembreForm::MembreForm(QString orgId, qint64 numero, Json ligne, QStringList requis, QWidget *parent)
    : ui::PageDefilante(titreDe(numero, ligne), parent, 820), m_orgId(std::move(orgId)), m_ligne(std::move(ligne)),
      m_requis(std::move(requis))
{
    setObjectName(QStringLiteral("membreForm"));
    // For a new member m_depart keeps its default values, and the fields start from those.
    if (m_ligne.is_object())
        m_depart = membreform::depuisLigne(m_ligne);
    m_naissance = m_depart.naissance;

    // The name across the card, then the other fields two by two (one
    // under the other in a narrow window).
    auto *carte = new ui::Carte(contenu());
    auto *pile = new QVBoxLayout(carte);
    pile->setContentsMargins(20, 20, 20, 20);
    pile->setSpacing(6);
    auto *grille = ui::Flux::colonnes(260, 14);
    corps()->addWidget(carte);

    m_nom = champ(QStringLiteral("nom"), QStringLiteral("Noms complets *"), m_depart.nom);
    // champ() has already called bornerChamp with the object name "nom"; this later call passes
    // "nom_complet" instead.
    ui::bornerChamp(m_nom, "nom_complet");
    ui::majusculesAuxMots(m_nom);
    definirFocusInitial(m_nom);
    pile->addWidget(blocMembreForm(m_nom, QStringLiteral("Noms complets *"), carte));
    pile->addSpacing(8);
    pile->addLayout(grille);

    // Sex (cannot be cleared once chosen) and date of birth.
    grille->addWidget(pucesSexe(carte));
    grille->addWidget(boutonDate(carte));
    montrerDate();
    coordonnees(grille, carte);
    boutonEnregistrer();
    // Must come after every part is built: it reads the field, chip and button pointers, which
    // have no value until then.
    ordreTabulation();
    m_nom->setFocus();
}

QWidget *MembreForm::pucesSexe(QWidget *carte)
{
    auto *sexe = new QWidget(carte);
    auto *sexeLigne = new ui::Flux(sexe, 6);
    sexeLigne->setContentsMargins(0, 0, 0, 0);
    sexeLigne->addWidget(new QLabel(QStringLiteral("Sexe :") + etoile(QStringLiteral("sexe")), sexe));
    m_sexe = new QButtonGroup(this);
    m_sexe->setExclusive(true);
    for (const auto &[code, texte] : {std::pair{"F", "Féminin"}, std::pair{"M", "Masculin"}}) {
        auto *p = new ui::Puce(QString::fromUtf8(texte), ui::Puce::Choix, sexe);
        p->setObjectName(QStringLiteral("sexe_") + QLatin1String(code));
        p->setCheckable(true);
        // With any other stored value neither chip is checked, and saisie() then returns an empty
        // sex.
        p->setChecked(m_depart.sexe == QLatin1String(code));
        // saisie() reads this property back, so the visible text can change without touching the
        // saved code.
        p->setProperty("code", QString::fromLatin1(code));
        // The chosen chip is drawn in bold: room for it from the start.
        QFont gras = p->font();
        gras.setBold(true);
        p->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(p->text()) + 40);
        m_sexe->addButton(p);
        sexeLigne->addWidget(p);
    }
    return sexe;
}

QWidget *MembreForm::boutonDate(QWidget *carte)
{
    m_date = new QPushButton(carte);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setProperty("classe", QStringLiteral("contour"));
    m_date->setIcon(ui::icone(QStringLiteral("calendar_today"), theme::em(), 18));
    connect(m_date, &QPushButton::clicked, this, [this] { choisirDate(); });
    // No label here: the button's own text, written by montrerDate(), serves as the prompt.
    return blocMembreForm(m_date, QString(), carte);
}

// The contact fields, each under its label (a star when it is required).
void MembreForm::coordonnees(ui::Flux *grille, QWidget *carte)
{
    // Each code serves three times: as object name, as the column given to bornerChamp, and as the
    // key etoile() looks up in m_requis. They must match the codes used in that list.
    const QString c = QStringLiteral("telephone"), e = QStringLiteral("email"), d = QStringLiteral("domicile"),
                  pi = QStringLiteral("piece_identite"), pr = QStringLiteral("profession"),
                  pc = QStringLiteral("personne_contact");
    m_tel = champ(c, QStringLiteral("Téléphone") + etoile(c), m_depart.telephone);
    m_tel->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_email = champ(e, QStringLiteral("E-mail") + etoile(e), m_depart.email);
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_domicile = champ(d, QStringLiteral("Domicile") + etoile(d), m_depart.domicile);
    m_piece = champ(pi, QStringLiteral("N° de pièce d'identité") + etoile(pi), m_depart.pieceIdentite);
    m_profession = champ(pr, QStringLiteral("Profession") + etoile(pr), m_depart.profession);
    m_contact =
        champ(pc, QStringLiteral("Personne à contacter (nom et téléphone)") + etoile(pc), m_depart.personneContact);
    for (QLineEdit *c : {m_tel, m_email, m_domicile, m_piece, m_profession, m_contact})
        grille->addWidget(blocMembreForm(c, c->placeholderText(), carte));
}

void MembreForm::boutonEnregistrer()
{
    m_bouton = new ui::BoutonPlein(
        m_ligne.is_object() ? QStringLiteral("Enregistrer les modifications") : QStringLiteral("Enregistrer le membre"),
        contenu());
    m_bouton->setObjectName(QStringLiteral("enregistrer"));
    m_bouton->setDefault(true);
    connect(m_bouton, &QPushButton::clicked, this, [this] { enregistrer(); });
    corps()->addWidget(m_bouton, 0, Qt::AlignRight);
}

// Tab follows the reading order: name, sex, date, then the two columns row by row.
void MembreForm::ordreTabulation()
{
    // The chips come in the order they were added, F then M. A new field has to be inserted here
    // too, at its place in the reading order.
    QWidget *ordre[] = {m_nom, m_sexe->buttons().value(0), m_sexe->buttons().value(1), m_date, m_tel, m_email,
        m_domicile, m_piece, m_profession, m_contact, m_bouton};
    // Links neighbours pairwise: 11 widgets give 10 links, the last one from m_contact to
    // m_bouton.
    for (size_t i = 0; i + 1 < std::size(ordre); ++i)
        setTabOrder(ordre[i], ordre[i + 1]);
}

QLineEdit *MembreForm::champ(const QString &nom, const QString &libelle, const QString &valeur)
{
    auto *c = ui::champSaisie(libelle, contenu());
    c->setObjectName(nom);
    c->setText(valeur);
    // Each field is named after its column.
    ui::bornerChamp(c, nom.toStdString());
    connect(c, &QLineEdit::returnPressed, this, [this] { enregistrer(); });
    return c;
}

QString MembreForm::etoile(const QString &code) const
{
    return m_requis.contains(code) ? QStringLiteral(" *") : QString();
}

void MembreForm::montrerDate()
{
    // 5 March 1990 shows as 05/03/1990; without a date the prompt appears, with a star if the date
    // is required.
    m_date->setText(m_naissance ? m_naissance->toString(QStringLiteral("dd/MM/yyyy"))
                                : QStringLiteral("Date de naissance") + etoile(QStringLiteral("date_naissance")));
}

void MembreForm::choisirDate()
{
    choisirDateTache();
}

QCoro::Task<> MembreForm::choisirDateTache()
{
    // The page may be destroyed while the date picker is open, so garde is tested before any
    // member is touched. A cancelled choice leaves the previous date as it was.
    QPointer<MembreForm> garde(this);
    auto choix = ui::choisirDate(this, QStringLiteral("Date de naissance"), QDate(1920, 1, 1), Horloge::aujourdhui(),
        m_naissance.value_or(QDate(1990, 1, 1)));
    const std::optional<QDate> choisie = co_await std::move(choix);
    if (!garde || !choisie)
        co_return;
    m_naissance = *choisie;
    // Set even if the same date is picked again: it tells a date chosen here from one loaded with
    // the row.
    m_dateChoisie = true;
    montrerDate();
}

membreform::Saisie MembreForm::saisie() const
{
    // Starting from m_depart keeps the initial value of anything in Saisie that the form does not
    // overwrite below.
    membreform::Saisie s = m_depart;
    s.nom = m_nom->text();
    s.telephone = m_tel->text();
    s.email = m_email->text();
    s.domicile = m_domicile->text();
    s.pieceIdentite = m_piece->text();
    s.profession = m_profession->text();
    s.personneContact = m_contact->text();
    s.sexe = m_sexe->checkedButton() ? m_sexe->checkedButton()->property("code").toString() : QString();
    s.naissance = m_naissance;
    s.naissanceChoisie = m_dateChoisie;
    return s;
}

QCoro::Task<> MembreForm::enregistrer()
{
    // Enter in a field and the button both lead here. Nothing is awaited between this test and
    // setting m_enCours, so two quick presses cannot both start a save.
    if (m_enCours)
        co_return;
    // The values are fixed here; text typed while the save is running is not part of it.
    const membreform::Saisie s = saisie();
    if (const auto refus = membreform::refus(s, m_requis)) {
        appli::msg(this, *refus);
        co_return;
    }
    m_enCours = true;
    m_bouton->setEnabled(false);
    QPointer<MembreForm> garde(this);
    try {
        if (m_ligne.is_object()) {
            auto t = Local::modifierMembre(m_orgId, json::valeurTexte(m_ligne, "id"), membreform::champs(s, true));
            co_await std::move(t);
        } else {
            auto t = Local::ajouterMembre(membreform::nouvelleLigne(m_orgId, s));
            co_await std::move(t);
        }
    } catch (...) {
        // After a failure the form stays open with its contents and can be saved again. If the
        // page is gone, the error is dropped silently.
        if (garde) {
            m_enCours = false;
            m_bouton->setEnabled(true);
            appli::msg(this, horsligne::lisible(std::current_exception()));
        }
        co_return;
    }
    // m_enCours stays true after a success, so nothing can start a second save while the page
    // closes.
    if (garde)
        fermer(true);
}

void MembreForm::keyPressEvent(QKeyEvent *e)
{
    // Escape closes without the true that a successful save passes. During a save the key goes to
    // the base class instead.
    if (e->key() == Qt::Key_Escape && !m_enCours) {
        fermer();
        return;
    }
    ui::PageDefilante::keyPressEvent(e);
}
