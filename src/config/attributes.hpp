#pragma once

#include "base/byte_sink.hpp"
#include "config/config_block.hpp"

namespace kelvidor {

// True for the letters A-Z and a-z, the only bytes that can name an attribute.
bool is_code_letter(unsigned char code);

// Index of the first active table entry with exactly this code letter, or kNoAttribute.
// A code that is not a letter A-Z or a-z is never found.
std::int8_t find_attribute(const ConfigBlock& config, unsigned char code);

// Fills set.entries from set.codes; throws FatalError "Invalid attribute code {:c}\n".
void resolve_attribute_set(const ConfigBlock& config, AttributeSet& set);

// Resolves every set of the block in the loading order: for each level the toc entry
// set then the heading set, then the five single sets.
void resolve_attribute_sets(ConfigBlock& config);

// Write the on- or off-sequences of the set's entries, first entry first. For the
// document output the sink is the document streams, so the bytes are captured too.
void write_attributes_on(const ConfigBlock& config, ByteSink& out, const AttributeSet& set);
void write_attributes_off(const ConfigBlock& config, ByteSink& out, const AttributeSet& set);

}  // namespace kelvidor
