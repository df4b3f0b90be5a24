#pragma once

namespace korvath {

// Registers the editorial area's pages with the administration route table (the media
// library, and the posts, categories and hashtags pages). The composition root calls it.
void registerEditorialPages();

} // namespace korvath
