#pragma once
// Error types. Failures are exceptions caught at the page, which shows the
// sentence horsligne::lisible makes of them.

#include <QString>
#include <exception>
#include <string>

// Base of every error of the application: texte() is the error's text form
// (what a developer would see printed), what() its UTF-8 bytes.
class Erreur : public std::exception
{
public:
    explicit Erreur(QString message = {}) : m_message(std::move(message)) {}
    const QString &message() const { return m_message; }
    virtual QString texte() const { return m_message; }
    const char *what() const noexcept override;

protected:
    QString m_message;

private:
    mutable std::string m_what;
};

// An answer of the backend's REST layer or of a remote procedure: message,
// code (SQL state, "PGRST…" code, or the HTTP status as three digits when the
// body had none), details, hint.
class ErreurBackend : public Erreur
{
public:
    ErreurBackend(QString message, QString code, QString details = {}, QString hint = {}, int statut = 0)
        : Erreur(std::move(message)), m_code(std::move(code)), m_details(std::move(details)), m_hint(std::move(hint)),
          m_statut(statut)
    {}
    const QString &code() const { return m_code; }
    const QString &details() const { return m_details; }
    const QString &hint() const { return m_hint; }
    int statut() const { return m_statut; }
    QString texte() const override;

private:
    QString m_code, m_details, m_hint;
    int m_statut;
};

// An answer of the authentication service.
class ErreurAuth : public Erreur
{
public:
    ErreurAuth(QString message, int statut = 0, QString code = {})
        : Erreur(std::move(message)), m_statut(statut), m_code(std::move(code))
    {}
    int statut() const { return m_statut; }
    const QString &code() const { return m_code; }
    QString texte() const override;

private:
    int m_statut;
    QString m_code;
};

// No answer at all: no connection, name lookup failed, connection refused
// or cut, time-out.
// An error whose message is a sentence meant for the user as it is (an
// action the device or the backend refused without changing anything).
class Refus : public Erreur
{
public:
    using Erreur::Erreur;
};

class ErreurReseau : public Erreur
{
public:
    enum class Genre { AucuneConnexion, Nom, Refus, Coupure, Delai, Autre };
    ErreurReseau(QString message, Genre genre = Genre::Autre) : Erreur(std::move(message)), m_genre(genre) {}
    Genre genre() const { return m_genre; }
    QString texte() const override;

private:
    Genre m_genre;
};

// A wait that ran out (Local::net's time-out, its "hors ligne" refusal).
class ErreurDelai : public ErreurReseau
{
public:
    explicit ErreurDelai(QString message) : ErreurReseau(std::move(message), Genre::Delai) {}
    QString texte() const override;
};

// A stored or received text that is not valid JSON.
class ErreurDecodage : public Erreur
{
public:
    using Erreur::Erreur;
    QString texte() const override;
};

// A failure of the device's preferences store.
class ErreurStockage : public Erreur
{
public:
    using Erreur::Erreur;
    QString texte() const override;
};

// A write the store refused because the disk is full (nothing was written).
class ErreurDisquePlein : public ErreurStockage
{
public:
    using ErreurStockage::ErreurStockage;
};

// An organisation's copy stored on the device that cannot be read (its text
// or its rows damaged), when no fresh copy could be downloaded in its place:
// the user is sent to refresh it, not to look at the network.
class ErreurCopieIllisible : public Erreur
{
public:
    using Erreur::Erreur;
    QString texte() const override;
};

// The text form of a caught error (texte() of ours, what() of others); empty
// for none or for something that is not an exception.
QString texteErreur(const std::exception_ptr &erreur);
