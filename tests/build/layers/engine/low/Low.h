/*
 * An empty base type whose header includes no other.
 */
#pragma once
struct Low {};
