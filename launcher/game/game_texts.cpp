// The game's own texts: the first-run wizard's welcome and all-set steps in its tone, and the
// names and descriptions of its seven on/off switches.
#include "ui_texts.h"

namespace launcher::game {

namespace {

const char* const kEnglish[kGameTextCount] = {
    "Welcome aboard",
    "Before setting sail the game has to be installed. The launcher extracts its files from your Xbox 360 ISO; "
    "you only need to do it once.",
    "Bloom", "The glow around lights and bright surfaces.",
    "Depth of field", "What is far from the focus, blurred.",
    "Color correction", "The colors and contrast of each place.",
    "Heat haze", "The image shimmering as through hot air.",
    "Radial blur", "The blur outward from the center.",
    "Motion blur", "The blur of the camera's fast moves.",
    "Skip intro videos", "Straight to the language menu at startup.",
    "The halo of light around the sun, fire and the brightest surfaces. Off, the image is sharper and flatter.",
    "Blurs what is far from the focus, as a camera's lens does. Off, everything stays sharp and the graphics card "
    "has a little less to do.",
    "The saturation, contrast, hue and temperature each place sets for its mood. Off, you see the scene's colors "
    "without that adjustment.",
    "Makes the image shimmer as through hot air, in the places that use it.",
    "Blurs the image outward from its center, in the moments that use it.",
    "Blurs the image when the camera moves fast, in the moments that use it.",
    "Skips the logo videos that play when the game starts: it goes straight to the language menu and then the "
    "title screen. The title screen's video and the levels' videos still play.",
    "All set, captain!",
    "The game was installed. Set sail now, or first review the video, graphics and control settings; you can "
    "always change them in the launcher.",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char* const kGerman[kGameTextCount] = {
    "Willkommen an Bord",
    "Bevor es in See geht, muss das Spiel installiert werden. Der Launcher entpackt seine Dateien aus deinem "
    "Xbox-360-ISO; das ist nur einmal nötig.",
    "Bloom", "Das Leuchten um Lichter und helle Flächen.",
    "Tiefenschärfe", "Was fern vom Fokus liegt, verschwimmt.",
    "Farbkorrektur", "Die Farben und der Kontrast jedes Ortes.",
    "Hitzeflimmern", "Das Bild flimmert wie durch heiße Luft.",
    "Radiale Unschärfe", "Die Unschärfe von der Mitte nach außen.",
    "Bewegungsunschärfe", "Die Unschärfe schneller Kamerabewegungen.",
    "Intro-Videos überspringen", "Beim Start direkt zum Sprachmenü.",
    "Der Lichtschein um Sonne, Feuer und die hellsten Flächen. Aus ist das Bild schärfer und flacher.",
    "Macht unscharf, was fern vom Fokus liegt, wie ein Kameraobjektiv. Aus bleibt alles scharf, und die "
    "Grafikkarte hat etwas weniger zu tun.",
    "Sättigung, Kontrast, Farbton und Farbtemperatur, die jeder Ort für seine Stimmung setzt. Aus siehst du die "
    "Farben der Szene ohne diese Anpassung.",
    "Lässt das Bild wie durch heiße Luft flimmern, an den Orten, die es nutzen.",
    "Macht das Bild von seiner Mitte nach außen unscharf, in den Momenten, die es nutzen.",
    "Macht das Bild unscharf, wenn sich die Kamera schnell bewegt, in den Momenten, die es nutzen.",
    "Überspringt die Logo-Videos beim Spielstart: Es geht direkt zum Sprachmenü und dann zum Titelbildschirm. Das "
    "Video des Titelbildschirms und die Videos der Level laufen weiterhin.",
    "Alles bereit, Kapitän!",
    "Das Spiel wurde installiert. Stich jetzt in See oder prüfe zuerst die Video-, Grafik- und "
    "Steuerungseinstellungen; du kannst sie im Launcher jederzeit ändern.",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char* const kFrench[kGameTextCount] = {
    "Bienvenue à bord",
    "Avant de prendre la mer, le jeu doit être installé. Le lanceur extrait ses fichiers de votre ISO Xbox 360 ; "
    "il suffit de le faire une fois.",
    "Bloom", "La lueur autour des lumières et des surfaces claires.",
    "Profondeur de champ", "Ce qui est loin de la mise au point, flou.",
    "Correction des couleurs", "Les couleurs et le contraste de chaque lieu.",
    "Brume de chaleur", "L'image qui ondule comme à travers l'air chaud.",
    "Flou radial", "Le flou du centre vers l'extérieur.",
    "Flou de mouvement", "Le flou des mouvements rapides de la caméra.",
    "Passer les vidéos d'intro", "Directement au menu des langues au démarrage.",
    "Le halo de lumière autour du soleil, du feu et des surfaces les plus claires. Désactivé, l'image est plus "
    "nette et plus plate.",
    "Rend flou ce qui est loin de la mise au point, comme l'objectif d'une caméra. Désactivé, tout reste net et "
    "la carte graphique a un peu moins de travail.",
    "La saturation, le contraste, la teinte et la température que chaque lieu règle pour son ambiance. "
    "Désactivé, vous voyez les couleurs de la scène sans cet ajustement.",
    "Fait onduler l'image comme à travers l'air chaud, dans les lieux qui l'utilisent.",
    "Rend l'image floue de son centre vers l'extérieur, dans les moments qui l'utilisent.",
    "Rend l'image floue quand la caméra bouge vite, dans les moments qui l'utilisent.",
    "Passe les vidéos des logos au lancement du jeu : il va directement au menu des langues puis à l'écran titre. "
    "La vidéo de l'écran titre et celles des niveaux sont toujours lues.",
    "Tout est prêt, capitaine !",
    "Le jeu a été installé. Prenez la mer maintenant, ou vérifiez d'abord les réglages vidéo, graphiques et des "
    "commandes ; vous pourrez toujours les changer dans le lanceur.",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char* const kSpanish[kGameTextCount] = {
    "Bienvenido a bordo",
    "Antes de zarpar hay que instalar el juego. El lanzador extrae sus archivos de tu ISO de Xbox 360; solo hace "
    "falta hacerlo una vez.",
    "Bloom", "El brillo alrededor de las luces y las superficies claras.",
    "Profundidad de campo", "Lo que está lejos del foco, desenfocado.",
    "Corrección de color", "Los colores y el contraste de cada lugar.",
    "Calima", "La imagen que ondula como a través del aire caliente.",
    "Desenfoque radial", "El desenfoque desde el centro hacia fuera.",
    "Desenfoque de movimiento", "El desenfoque de los movimientos rápidos de la cámara.",
    "Saltar los vídeos de inicio", "Directo al menú de idiomas al arrancar.",
    "El halo de luz alrededor del sol, el fuego y las superficies más claras. Desactivado, la imagen es más "
    "nítida y más plana.",
    "Desenfoca lo que está lejos del foco, como el objetivo de una cámara. Desactivado, todo queda nítido y la "
    "tarjeta gráfica trabaja un poco menos.",
    "La saturación, el contraste, el tono y la temperatura que cada lugar ajusta para su ambiente. Desactivado, "
    "ves los colores de la escena sin ese ajuste.",
    "Hace ondular la imagen como a través del aire caliente, en los lugares que lo usan.",
    "Desenfoca la imagen desde su centro hacia fuera, en los momentos que lo usan.",
    "Desenfoca la imagen cuando la cámara se mueve rápido, en los momentos que lo usan.",
    "Salta los vídeos de logotipos al iniciar el juego: va directo al menú de idiomas y luego a la pantalla de "
    "título. El vídeo de la pantalla de título y los de los niveles se siguen reproduciendo.",
    "¡Todo listo, capitán!",
    "El juego se ha instalado. Zarpa ya, o revisa antes los ajustes de vídeo, gráficos y controles; siempre "
    "puedes cambiarlos en el lanzador.",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

const char* const kItalian[kGameTextCount] = {
    "Benvenuto a bordo",
    "Prima di salpare il gioco va installato. Il launcher estrae i suoi file dalla tua ISO di Xbox 360; basta "
    "farlo una volta.",
    "Bloom", "Il bagliore attorno alle luci e alle superfici chiare.",
    "Profondità di campo", "Ciò che è lontano dal fuoco, sfocato.",
    "Correzione del colore", "I colori e il contrasto di ogni luogo.",
    "Foschia di calore", "L'immagine che tremola come attraverso l'aria calda.",
    "Sfocatura radiale", "La sfocatura dal centro verso l'esterno.",
    "Sfocatura di movimento", "La sfocatura dei movimenti rapidi della telecamera.",
    "Salta i video iniziali", "Direttamente al menu delle lingue all'avvio.",
    "L'alone di luce attorno al sole, al fuoco e alle superfici più chiare. Disattivato, l'immagine è più nitida "
    "e più piatta.",
    "Sfoca ciò che è lontano dal fuoco, come l'obiettivo di una fotocamera. Disattivato, tutto resta nitido e la "
    "scheda grafica ha un po' meno lavoro.",
    "La saturazione, il contrasto, la tinta e la temperatura che ogni luogo imposta per la sua atmosfera. "
    "Disattivato, vedi i colori della scena senza quella regolazione.",
    "Fa tremolare l'immagine come attraverso l'aria calda, nei luoghi che lo usano.",
    "Sfoca l'immagine dal suo centro verso l'esterno, nei momenti che lo usano.",
    "Sfoca l'immagine quando la telecamera si muove in fretta, nei momenti che lo usano.",
    "Salta i video dei loghi all'avvio del gioco: va direttamente al menu delle lingue e poi alla schermata del "
    "titolo. Il video della schermata del titolo e quelli dei livelli vengono ancora riprodotti.",
    "Tutto pronto, capitano!",
    "Il gioco è stato installato. Salpa ora, o controlla prima le impostazioni video, grafiche e dei controlli; "
    "puoi sempre cambiarle nel launcher.",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

const char* const* Texts(int code) {
  static const char* const* const blocks[5] = {kEnglish, kGerman, kFrench, kSpanish, kItalian};
  return blocks[LanguageTableIndex(code)];
}

const std::vector<ControlSection>& TextOverrides(int) {
  static const std::vector<ControlSection> none;
  return none;
}

}  // namespace launcher::game
