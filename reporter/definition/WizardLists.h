#pragma once
// The lists of the definition wizards that come from the data library: the data forms of forms.mdb,
// the data names and parameter items of a data form, and the stored values of a condition row from
// the data form's datafile. Everything is read only; a datafile is opened only for a data form of
// the catalogue, under the catalogue's spelling, and never made by opening it.
#include <QString>
#include <QStringList>

namespace reporter {

class WizardLists {
public:
    explicit WizardLists(QString strDataLocation);

    // Every [Form] row's FileName, in FileName order (a name registered twice is listed twice).
    QStringList dataForms() const;

    // The data names of a data form: one item per [DataArea] row of every registration of that file
    // name, in DataName order.
    QStringList dataNames(const QString& dataForm) const;

    // The parameter items of one data name: for each of its [DataArea] rows the parameters X1, Y1,
    // X2, Y2, X3, Y3 that have a name, each as its tag followed by the name ("-Parameter_X1-Region").
    QStringList parameterItems(const QString& dataForm, const QString& dataName) const;

    // The value list of a condition row: for a data name its distinct stored values in ascending
    // order; for a parameter item the distinct values of its column among the rows of the page's data
    // name. A Null value is an empty item. Empty when the data form is not in the catalogue, when its
    // datafile is missing, or when the name holds "-Parameter" without one of the six tags.
    QStringList values(const QString& dataForm, const QString& rowName, const QString& pageDataName) const;

private:
    QString m_strDataLocation;
};

} // namespace reporter
