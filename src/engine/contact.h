// The contact details that the info panel and the value list's footer show: the only texts of
// the program that are settings. The defaults are fictitious.
#pragma once

#include <string>

namespace mustrina {

struct ContactDetails {
    // The info panel's three lines: a name, a street address, a postcode with town and country.
    std::string name = "Erika Mustermann";
    std::string street = "Musterweg 12";
    std::string town = "12345 Musterstadt, Deutschland";
    // The value list's footer: 50 characters, name, street and town separated by a comma and
    // two blanks.
    std::string footer = "Erika Mustermann,  Musterweg 12,  Musterstadt     ";
};

// UTF-8 in the sources; the panels convert to code page 437.
inline const ContactDetails& contact_details() {
    static const ContactDetails details;
    return details;
}

}  // namespace mustrina
