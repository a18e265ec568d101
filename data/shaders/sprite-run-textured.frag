#version 120
// Texel of the sprite's layer x the vertex colour, whose alpha carries a fading sprite's "alpha".
// The texture-array extension is offered by the 2.1 fallback context too.
#extension GL_EXT_texture_array : require
uniform sampler2DArray image;
varying vec3 texCoord;
varying vec4 colour;

void main() {
    gl_FragColor = texture2DArray(image, texCoord) * colour;
}
