#pragma once

// The standard reason phrase of an HTTP status code ("Not Found" for 404).
// Codes without one get the phrase of their class ("Client Error" for an
// unknown 4xx), and codes outside 100-599 "Unknown Status".
const char* HTTPStatusText(int status);
