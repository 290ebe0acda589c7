/* Reads iCalendar text with libical and prints what libical makes of it.
 *
 *   libical_driver dump FILE   the tree libical reads, one record per line (see README.md)
 *   libical_driver write FILE  libical's own iCalendar text of that tree
 *
 * Records are fields joined by TAB; in a field, a backslash, TAB, LF and CR are written as
 * \\, \t, \n and \r, so that one record is one line whatever the data holds:
 *
 *   C  depth  type               a component ("?" when libical holds it without a name)
 *   P  name   kind  value        a property: kind is libical's value kind; TEXT and X values
 *                                are the decoded text, other kinds libical's text of the value
 *   A  name   value              a parameter of the property before it, decoded
 *   E  message                   libical found no component at all
 *
 * What libical reports about the text it reads it puts into the tree as X-LIC-ERROR
 * properties, which are dumped (and written) like any other.
 */
#include "support/whole_file.h"

#include <libical/ical.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static void putField(const char* text) {
    for (const char* at = text ? text : ""; *at; ++at) {
        switch (*at) {
        case '\\':
            fputs("\\\\", stdout);
            break;
        case '\t':
            fputs("\\t", stdout);
            break;
        case '\n':
            fputs("\\n", stdout);
            break;
        case '\r':
            fputs("\\r", stdout);
            break;
        default:
            putchar(*at);
        }
    }
}

static void putRecord(const char* tag, const char* first, const char* second, const char* third) {
    fputs(tag, stdout);
    const char* fields[] = {first, second, third};
    for (int index = 0; index < 3 && fields[index]; ++index) {
        putchar('\t');
        putField(fields[index]);
    }
    putchar('\n');
}

/* The value of a parameter as libical holds it: the string of a string-valued parameter, or
 * the text after "=" of libical's own form of an enumerated one, without its quotes. */
static void putParameter(icalparameter* parameter) {
    const icalparameter_kind kind = icalparameter_isa(parameter);
    const char* name = kind == ICAL_X_PARAMETER      ? icalparameter_get_xname(parameter)
                       : kind == ICAL_IANA_PARAMETER ? icalparameter_get_iana_name(parameter)
                                                     : icalparameter_kind_to_string(kind);
    const char* value = icalparameter_get_xvalue(parameter);
    char* written = NULL;
    if (!value) {
        written = icalparameter_as_ical_string_r(parameter);
        char* equals = written ? strchr(written, '=') : NULL;
        value = equals ? equals + 1 : "";
        size_t length = strlen(value);
        if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
            equals[length] = '\0';
            ++value;
        }
    }
    putRecord("A", name, value, NULL);
    free(written);
}

static void putProperty(icalproperty* property) {
    icalvalue* value = icalproperty_get_value(property);
    const icalvalue_kind kind = value ? icalvalue_isa(value) : ICAL_NO_VALUE;
    char* written = NULL;
    const char* text = "";
    if (kind == ICAL_TEXT_VALUE)
        text = icalvalue_get_text(value);
    else if (kind == ICAL_X_VALUE)
        text = icalvalue_get_x(value);
    else if (value)
        text = written = icalvalue_as_ical_string_r(value);
    putRecord("P", icalproperty_get_property_name(property),
              value ? icalvalue_kind_to_string(kind) : "NONE", text ? text : "");
    free(written);
    for (icalparameter* parameter = icalproperty_get_first_parameter(property, ICAL_ANY_PARAMETER);
         parameter; parameter = icalproperty_get_next_parameter(property, ICAL_ANY_PARAMETER))
        putParameter(parameter);
}

static void putComponent(icalcomponent* component, int depth) {
    const icalcomponent_kind kind = icalcomponent_isa(component);
    char depthText[16];
    snprintf(depthText, sizeof depthText, "%d", depth);
    const int named = kind != ICAL_X_COMPONENT && kind != ICAL_NO_COMPONENT;
    putRecord("C", depthText, named ? icalcomponent_kind_to_string(kind) : "?", NULL);
    for (icalproperty* property = icalcomponent_get_first_property(component, ICAL_ANY_PROPERTY);
         property; property = icalcomponent_get_next_property(component, ICAL_ANY_PROPERTY))
        putProperty(property);
    for (icalcomponent* child = icalcomponent_get_first_component(component, ICAL_ANY_COMPONENT);
         child; child = icalcomponent_get_next_component(component, ICAL_ANY_COMPONENT))
        putComponent(child, depth + 1);
}

/* libical gathers several top-level components under an XROOT of its own; the calendars are
 * its children then. */
static void forEachTopLevel(icalcomponent* root, void (*visit)(icalcomponent*)) {
    if (icalcomponent_isa(root) != ICAL_XROOT_COMPONENT) {
        visit(root);
        return;
    }
    for (icalcomponent* child = icalcomponent_get_first_component(root, ICAL_ANY_COMPONENT); child;
         child = icalcomponent_get_next_component(root, ICAL_ANY_COMPONENT))
        visit(child);
}

static void dumpTopLevel(icalcomponent* component) {
    putComponent(component, 0);
}

static void writeTopLevel(icalcomponent* component) {
    char* text = icalcomponent_as_ical_string_r(component);
    if (text) fputs(text, stdout);
    free(text);
}

int main(int argc, char** argv) {
    if (argc != 3 || (strcmp(argv[1], "dump") != 0 && strcmp(argv[1], "write") != 0)) {
        fprintf(stderr, "usage: %s dump|write FILE\n", argv[0]);
        return 2;
    }
    char* text = readWholeFile(argv[2]);
    if (!text) {
        fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    icalerror_set_errors_are_fatal(0);
    icalcomponent* root = icalparser_parse_string(text);
    free(text);
    const int dumping = strcmp(argv[1], "dump") == 0;
    if (!root) {
        if (dumping) putRecord("E", "libical found no component", NULL, NULL);
        return 0;
    }
    forEachTopLevel(root, dumping ? dumpTopLevel : writeTopLevel);
    icalcomponent_free(root);
    return 0;
}
